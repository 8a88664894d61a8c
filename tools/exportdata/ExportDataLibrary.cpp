// The export library "ExportData.dll". InitExportByFile shows the sessions the program
// offers in "exp.$$$", grouped by client with a check box each, and leaves the chosen ones
// in the file; SessionExport asks for a workbook's name and writes a worksheet a client,
// each trial's values in a column with its R-R intervals below them, and says how it went.
// Its windows live in the host's application, over the window the host passes.
#include "exchange/ExcelExportCmplx.h"
#include "exchange/ExportLines.h"
#include "exchange/Workbook.h"
#include "interfaces/ExportDataExports.h"
#include "platform/ApartJob.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <atomic>
#include <filesystem>
#include <map>

#define EXPORT_DATA_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* kTitle = "Export data";
constexpr const char* kDefaultWorkbook = "export.xlsx";
constexpr int kLineRole = Qt::UserRole;

QWidget* Parent(void* window)
{
    return static_cast<QWidget*>(window);
}

std::string InWorkingFolder(const char* name)
{
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    return ec ? std::string(name) : (here / name).string();
}

// The window's events but the user's: the windows repaint while a long step goes on, and
// what the user does waits.
void TakeOtherEvents()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int ShowMessage(QWidget* parent, QMessageBox::Icon icon, const std::string& text, const std::string& caption,
    QMessageBox::StandardButtons buttons = QMessageBox::Ok)
{
    QMessageBox box(icon, QString::fromStdString(caption.empty() ? kTitle : caption), QString::fromStdString(text),
        buttons, parent);
    box.setObjectName("ExportDataMessage");
    return box.exec();
}

// Why the export wrote nothing, when there is anything to tell.
void SayError(QWidget* parent, const CExcelExportCmplx& exporter)
{
    if (exporter.HasError())
        ShowMessage(parent, QMessageBox::Critical, exporter.Error(), exporter.ErrorCaption());
}

// The offered sessions, a client with its sessions under it. What is chosen is kept as
// it changes: a flag a session and a count a client, so a tick costs the same however
// many sessions are offered. Ticking a client ticks its sessions; a client is ticked,
// partly ticked or not as its sessions are.
class ChoiceDialog : public QDialog {
public:
    ChoiceDialog(QWidget* parent, const std::vector<ExportLine>& offered)
        : QDialog(parent)
        , lines(offered)
        , lineChosen(offered.size(), 0)
    {
        setObjectName("ExportChoiceDlg");
        setWindowTitle(kTitle);
        auto* label = new QLabel("Choose the sessions to export:", this);
        tree = new QTreeWidget(this);
        tree->setObjectName("sessions");
        tree->setHeaderHidden(true);
        tree->setColumnCount(1);
        // Lines of one text each: the view places them without measuring every line.
        tree->setUniformRowHeights(true);
        // Every line made before the tree takes them all at once: one at a time, its view
        // would hear of each. Thousands take a while: the other events are taken meanwhile.
        std::map<int, QTreeWidgetItem*> clients;
        QList<QTreeWidgetItem*> clientItems;
        QElapsedTimer since;
        since.start();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (since.elapsed() >= 10) {
                TakeOtherEvents();
                since.restart();
            }
            const ExportLine& line = lines[i];
            QTreeWidgetItem*& client = clients[line.ClientRecID];
            if (!client) {
                client = new QTreeWidgetItem(QStringList { QString::fromStdString(line.name) });
                client->setFlags(client->flags() | Qt::ItemIsUserCheckable);
                client->setCheckState(0, Qt::Unchecked);
                client->setData(0, kClientRole, static_cast<int>(clientChosen.size()));
                clientItems.append(client);
                clientChosen.push_back(0);
            }
            auto* session = new QTreeWidgetItem(client, { QString::fromStdString(line.date) });
            session->setFlags(session->flags() | Qt::ItemIsUserCheckable);
            session->setCheckState(0, Qt::Unchecked);
            session->setData(0, kLineRole, static_cast<int>(i));
        }
        TakeOtherEvents();
        tree->addTopLevelItems(clientItems);
        TakeOtherEvents();
        tree->expandAll();
        tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        ok = buttons->button(QDialogButtonBox::Ok);
        ok->setObjectName("ok");
        buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancel");
        ok->setEnabled(false);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(tree, &QTreeWidget::itemChanged, this, &ChoiceDialog::Changed);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label);
        layout->addWidget(tree);
        layout->addWidget(buttons);
        resize(360, 420);
    }

    // The tree emptied, then its lines deleted a few clients at a time, the events but the
    // user's taken between the steps: a tree of thousands of sessions taken down at once
    // keeps the window's thread for a long while.
    void Dismantle()
    {
        TakeOtherEvents();
        const QList<QTreeWidgetItem*> clients = tree->invisibleRootItem()->takeChildren();
        TakeOtherEvents();
        QElapsedTimer since;
        since.start();
        for (QTreeWidgetItem* client : clients) {
            delete client;
            if (since.elapsed() >= 10) {
                TakeOtherEvents();
                since.restart();
            }
        }
        TakeOtherEvents();
    }

    // The checked sessions, in the order of the file.
    std::vector<ExportLine> Chosen() const
    {
        std::vector<ExportLine> out;
        out.reserve(nChosen);
        for (size_t i = 0; i < lines.size(); ++i)
            if (lineChosen[i])
                out.push_back(lines[i]);
        return out;
    }

private:
    void Changed(QTreeWidgetItem* item)
    {
        // The changes made here come back as well.
        if (bSetting)
            return;
        bSetting = true;
        if (QTreeWidgetItem* client = item->parent()) {
            Take(*item, item->checkState(0) == Qt::Checked);
            ShowClient(*client);
        } else if (item->checkState(0) != Qt::PartiallyChecked) {
            const bool chosen = item->checkState(0) == Qt::Checked;
            for (int s = 0; s < item->childCount(); ++s) {
                item->child(s)->setCheckState(0, chosen ? Qt::Checked : Qt::Unchecked);
                Take(*item->child(s), chosen);
            }
            ShowClient(*item);
        } else {
            ShowClient(*item);
        }
        bSetting = false;
        ok->setEnabled(nChosen > 0);
    }

    // The session of the item chosen or not, and its client's count with it.
    void Take(const QTreeWidgetItem& session, bool chosen)
    {
        char& flag = lineChosen[static_cast<size_t>(session.data(0, kLineRole).toInt())];
        if (flag == static_cast<char>(chosen))
            return;
        flag = static_cast<char>(chosen);
        const int delta = chosen ? 1 : -1;
        clientChosen[static_cast<size_t>(session.parent()->data(0, kClientRole).toInt())] += delta;
        nChosen = static_cast<size_t>(static_cast<long>(nChosen) + delta);
    }

    void ShowClient(QTreeWidgetItem& client)
    {
        const int chosen = clientChosen[static_cast<size_t>(client.data(0, kClientRole).toInt())];
        client.setCheckState(0,
            chosen == 0                         ? Qt::Unchecked
                : chosen == client.childCount() ? Qt::Checked
                                                : Qt::PartiallyChecked);
    }

    static constexpr int kClientRole = Qt::UserRole + 1;

    std::vector<ExportLine> lines;
    std::vector<char> lineChosen;
    std::vector<int> clientChosen;
    size_t nChosen = 0;
    bool bSetting = false;
    QTreeWidget* tree;
    QPushButton* ok;
};

// The window of the write. Its Cancel (the button, Escape, closing the window, or the
// canceled signal from outside) asks the write to stop and greys itself; the window stays,
// modal, until the write has stopped and the window goes with it.
class WriteWindow : public QProgressDialog {
public:
    WriteWindow(QWidget* parent, std::atomic<bool>& stop)
        : QProgressDialog(parent)
        , stopAsked(stop)
        , cancel(new QPushButton("Cancel", this))
    {
        cancel->setObjectName("cancel");
        setCancelButton(cancel);
        // In place of the dialog's own answer, which resets and hides it.
        QObject::disconnect(this, &QProgressDialog::canceled, nullptr, nullptr);
        QObject::connect(this, &QProgressDialog::canceled, this, [this] { reject(); });
    }

    void reject() override
    {
        stopAsked = true;
        cancel->setEnabled(false);
    }

private:
    std::atomic<bool>& stopAsked;
    QPushButton* cancel;
};

// The workbook written on threads of its own (the records' fit looked at first: it reads
// every text), while a window shows how far the write is and offers its Cancel, which ends
// it with nothing written; the host's windows go on meanwhile. Whether it was written.
bool WriteApart(QWidget* parent, CExcelExportCmplx& exporter, const ExportRecord* records, int count)
{
    constexpr int kSteps = 1000;
    WorkbookProgress progress;
    WriteWindow window(parent, progress.stop);
    window.setObjectName("ExportProgressDlg");
    window.setWindowTitle(kTitle);
    window.setWindowModality(Qt::ApplicationModal);
    window.setAutoClose(false);
    window.setAutoReset(false);
    window.setMinimumDuration(0);
    window.setRange(0, kSteps);
    window.setValue(0);
    window.show();
    bool written = false;
    std::string failure;
    try {
        ApartJob::Run(
            [&] {
                written = exporter.CheckRecords(records, count) && exporter.Write(records, count, &progress) != FALSE;
            },
            [&] {
                const uint64_t total = progress.total;
                if (total > 0 && !progress.stop)
                    window.setValue(static_cast<int>(std::min<uint64_t>(progress.done * kSteps / total, kSteps)));
            },
            [&progress]() noexcept { progress.stop = true; }, 15);
    } catch (const std::exception& e) {
        failure = std::string(": ") + e.what();
    } catch (...) {
        failure = " (an unexpected fault)";
    }
    if (!failure.empty())
        ShowMessage(parent, QMessageBox::Critical, "The workbook could not be written" + failure + ".", "");
    else if (!written && !exporter.WriteStopped())
        SayError(parent, exporter);
    return written;
}

// The file types told by their names alone: the picker's own look into each file for its
// type waits for the disk on the window's thread whenever the folder changes.
class TypesByName final : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override { return icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return "Folder";
        return info.suffix().isEmpty() ? QString("File") : info.suffix().toUpper() + " File";
    }
};

// The workbook's name as the user gives it; empty when the user gave none. The picker is
// gone when this returns, before the workbook is written in its folder.
std::string ChooseWorkbook(QWidget* parent)
{
    TypesByName types;
    // The records' view was just made, and the picker's making reads its icons: the other
    // events are taken before and after it.
    TakeOtherEvents();
    QFileDialog picker(
        parent, "Export to workbook", QString::fromStdString(InWorkingFolder(kDefaultWorkbook)), "Workbooks (*.xlsx)");
    TakeOtherEvents();
    picker.setObjectName("ExportFileDlg");
    // The export asks itself before it replaces a workbook.
    picker.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    picker.setIconProvider(&types);
    // The folder is listed as it is when shown: a watch of it, given up when the picker
    // goes, waits for the system on the window's thread.
    if (auto* files = picker.findChild<QFileSystemModel*>())
        files->setOption(QFileSystemModel::DontWatchForChanges);
    picker.setAcceptMode(QFileDialog::AcceptSave);
    picker.setFileMode(QFileDialog::AnyFile);
    picker.setDefaultSuffix("xlsx");
    if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty())
        return {};
    return picker.selectedFiles().front().toStdString();
}

} // namespace

EXPORT_DATA_API void Initialize() { }

EXPORT_DATA_API unsigned char InitExportByFile(void* window, int32_t, int32_t)
{
    if (!QApplication::instance())
        return 0;
    QWidget* parent = Parent(window);
    const std::string path = InWorkingFolder(ExportLines::kFileName);
    std::string text;
    CExchangeFile file;
    if (!file.ReadFile(path, text)) {
        ShowMessage(parent, QMessageBox::Critical, "The sessions to export cannot be read.\n" + file.Error(), "");
        return 0;
    }
    int rejected = 0;
    const std::vector<ExportLine> offered = ExportLines::ParseAll(text, rejected);
    if (offered.empty()) {
        ShowMessage(parent, QMessageBox::Information, "There is no session to export.", "");
        return 0;
    }
    ChoiceDialog dialog(parent, offered);
    const bool chosen = dialog.exec() == QDialog::Accepted;
    const std::vector<ExportLine> lines = chosen ? dialog.Chosen() : std::vector<ExportLine>();
    dialog.Dismantle();
    if (!chosen)
        return 0;
    if (!file.RewriteFile(path, lines)) {
        ShowMessage(parent, QMessageBox::Critical, "The sessions chosen cannot be handed over.\n" + file.Error(), "");
        return 0;
    }
    TakeOtherEvents();
    return 1;
}

EXPORT_DATA_API void SessionExport(void* window, const ExportRecord* records, int32_t count)
{
    if (!QApplication::instance())
        return;
    QWidget* parent = Parent(window);
    if (!records || count <= 0) {
        ShowMessage(parent, QMessageBox::Information, "There is nothing to export.", "");
        return;
    }
    const std::string name = ChooseWorkbook(parent);
    if (name.empty())
        return;

    ExportPrompts prompts;
    prompts.askReplace = [parent](const std::string& text) {
        return ShowMessage(parent, QMessageBox::Question, text, "", QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    };
    CExcelExportCmplx exporter(prompts);
    exporter.bIntervals = true;
    if (!exporter.PreparePath(name)) {
        SayError(parent, exporter);
        return;
    }
    if (WriteApart(parent, exporter, records, count))
        ShowMessage(parent, QMessageBox::Information,
            (count == 1 ? std::string("One client was") : std::to_string(count) + " clients were") + " exported to "
                + exporter.strPath + ".",
            "");
}

/*
 * Answers the program's prompts with Qt message boxes, file dialogs and modal runs, or with
 * cancelling answers while prompts are withdrawn. Message, File and Dialog each look at the shared
 * withdrawn flag before showing anything, and the first two take their parent from the shared
 * owner. InstallGuiPlatform registers the one handler, which has to happen before prompts can
 * reach it.
 */
#include "platform/gui/WidgetPrompt.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <clocale>
#include <cstdio>

namespace {
bool g_withdrawn = false;
// A QPointer becomes null when its widget is destroyed, so a box opened after the main window is
// gone has no parent instead of a dangling one.
QPointer<QWidget> g_owner;
} // namespace

void SetPromptsWithdrawn(bool withdrawn)
{
    g_withdrawn = withdrawn;
}

void SetPromptOwner(QWidget* window)
{
    g_owner = window;
}
QWidget* PromptOwner()
{
    return g_owner.data();
}

int WidgetPromptHandler::Message(const Prompt::Request& r)
{
    if (g_withdrawn) {
        std::fprintf(stderr, "[%s] %s\n", r.caption.c_str(), r.text.c_str());
        // OkCancel, YesNoCancel and RetryCancel fall through to IdCancel; the other sets have no
        // Cancel button, so each names its own answer.
        return r.buttons == Prompt::YesNo           ? Prompt::IdNo
            : (r.buttons == Prompt::Ok)             ? Prompt::IdOk
            : r.buttons == Prompt::AbortRetryIgnore ? Prompt::IdAbort
                                                    : Prompt::IdCancel;
    }
    QMessageBox box(PromptOwner());
    box.setWindowTitle(QString::fromStdString(r.caption));
    box.setText(QString::fromStdString(r.text));
    switch (r.icon) {
    case Prompt::Stop:
        box.setIcon(QMessageBox::Critical);
        break;
    case Prompt::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Prompt::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Prompt::Information:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct B {
        QMessageBox::StandardButton button;
        int answer;
    };

    static const B ok[] = { { QMessageBox::Ok, Prompt::IdOk } };
    static const B okCancel[] = { { QMessageBox::Ok, Prompt::IdOk }, { QMessageBox::Cancel, Prompt::IdCancel } };
    static const B ari[] = { { QMessageBox::Abort, Prompt::IdAbort }, { QMessageBox::Retry, Prompt::IdRetry },
        { QMessageBox::Ignore, Prompt::IdIgnore } };
    static const B ync[] = { { QMessageBox::Yes, Prompt::IdYes }, { QMessageBox::No, Prompt::IdNo },
        { QMessageBox::Cancel, Prompt::IdCancel } };
    static const B yn[] = { { QMessageBox::Yes, Prompt::IdYes }, { QMessageBox::No, Prompt::IdNo } };
    static const B rc[] = { { QMessageBox::Retry, Prompt::IdRetry }, { QMessageBox::Cancel, Prompt::IdCancel } };
    // An unlisted button set keeps this single OK button, so count is at least 1 and first[0]
    // below is valid.
    const B* first = ok;
    size_t count = 1;
    switch (r.buttons) {
    case Prompt::OkCancel:
        first = okCancel;
        count = 2;
        break;
    case Prompt::AbortRetryIgnore:
        first = ari;
        count = 3;
        break;
    case Prompt::YesNoCancel:
        first = ync;
        count = 3;
        break;
    case Prompt::YesNo:
        first = yn;
        count = 2;
        break;
    case Prompt::RetryCancel:
        first = rc;
        count = 2;
        break;
    default:
        break;
    }
    QMessageBox::StandardButtons set;
    for (size_t i = 0; i < count; ++i)
        set |= first[i].button;
    box.setStandardButtons(set);
    // The first entry of a table is what Enter presses, so the order within a table matters: Yes
    // for YesNo, Abort for AbortRetryIgnore.
    box.setDefaultButton(first[0].button);
    const int pressed = box.exec();
    for (size_t i = 0; i < count; ++i)
        if (first[i].button == pressed)
            return first[i].answer;
    // Closed with Escape or the title bar: the cancelling answer.
    return r.buttons == Prompt::YesNo ? Prompt::IdNo : (count > 1 ? Prompt::IdCancel : Prompt::IdOk);
}

std::string WidgetPromptHandler::File(const Prompt::FileRequest& r)
{
    if (g_withdrawn)
        return {};
    const QString caption = QString::fromStdString(r.caption);
    if (r.pickFolder)
        return QFileDialog::getExistingDirectory(PromptOwner(), caption, QString::fromStdString(r.folder))
            .toStdString();
    QString start = QString::fromStdString(r.folder);
    // With folder "docs" and name "a.txt" the dialog starts at "docs/a.txt"; without a folder the
    // bare name is used, as a leading slash would point to the root.
    if (!r.fileName.empty())
        start = start.isEmpty() ? QString::fromStdString(r.fileName) : start + "/" + QString::fromStdString(r.fileName);
    const QString filter = QString::fromStdString(r.filter);
    if (!r.save)
        return QFileDialog::getOpenFileName(PromptOwner(), caption, start, filter).toStdString();
    // The suffix goes on before the dialog asks about a file that exists, so the question
    // is about the file that will be written.
    QFileDialog dialog(PromptOwner(), caption, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !r.confirmOverwrite);
    if (!r.defaultSuffix.empty())
        dialog.setDefaultSuffix(QString::fromStdString(r.defaultSuffix));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

int WidgetPromptHandler::Dialog(const Prompt::DialogRequest& r)
{
    // Withdrawn: nobody is there to fill it in, so it ends as cancelled without showing.
    if (g_withdrawn)
        return 0;
    // 0 is QDialog::Rejected, which CModalDialog::AnswerOf turns into IdCancel; a request without
    // a run function ends the same way.
    return r.exec ? r.exec() : 0;
}

void InstallGuiPlatform()
{
    // Static because only its address is passed on and the handler must outlive this call.
    static WidgetPromptHandler handler;
    Prompt::SetHandler(&handler);
    // On Unix QApplication adopts the environment's locale, so this call has to come after it is
    // constructed, or a decimal comma could return.
    std::setlocale(LC_NUMERIC, "C");
}

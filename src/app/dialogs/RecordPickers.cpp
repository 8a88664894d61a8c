#include "app/dialogs/RecordPickers.h"

#include "context/ZelApp.h"
#include "database/FFDbase.h"

#include <QComboBox>
#include <QHash>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>
#include <cstdio>
#include <unordered_map>

QListWidgetItem* AddRecordItem(QListWidget& list, const std::string& text, int id)
{
    auto* item = new QListWidgetItem(QString::fromStdString(text));
    item->setData(kRecordIdRole, id);
    list.addItem(item);
    return item;
}

int RecordIdOf(const QListWidgetItem* item)
{
    return item ? item->data(kRecordIdRole).toInt() : 0;
}

QListWidgetItem* ChosenItem(const QListWidget& list)
{
    QListWidgetItem* item = list.currentItem();
    return item && item->isSelected() ? item : nullptr;
}

void FillProtocolList(QListWidget& list)
{
    list.clear();
    std::vector<ProtocolListItem> protocols;
    if (theApp.Database)
        theApp.Database->GetProtocolList(protocols);
    for (const ProtocolListItem& p : protocols)
        AddRecordItem(list, p.Name, p.ProtocolRecID);
}

namespace {

// The widest a record's drop-down list grows with its entries, in characters.
constexpr int kComboChars = 40;

} // namespace

void KeepToNameWidth(QComboBox& box)
{
    const QFontMetrics fm(box.font());
    QStyleOptionComboBox opt;
    opt.initFrom(&box);
    opt.editable = box.isEditable();
    const QSize text(fm.averageCharWidth() * kComboChars, fm.height());
    box.setMaximumWidth(box.style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, &box).width());
}

int ComboIdOf(const QComboBox& box)
{
    return box.currentIndex() < 0 ? 0 : box.currentData().toInt();
}

void FillProtocolCombo(QComboBox& box, int protocolRecId)
{
    std::vector<ProtocolListItem> protocols;
    if (theApp.Database)
        theApp.Database->GetProtocolList(protocols);
    std::stable_sort(protocols.begin(), protocols.end(), [](const ProtocolListItem& a, const ProtocolListItem& b) {
        return QString::fromStdString(a.Name).compare(QString::fromStdString(b.Name), Qt::CaseInsensitive) < 0;
    });
    box.clear();
    for (const ProtocolListItem& p : protocols)
        box.addItem(QString::fromStdString(p.Name), p.ProtocolRecID);
    box.setCurrentIndex(box.findData(protocolRecId));
    KeepToNameWidth(box);
}

std::string SessionLine(const COleDateTime& created, int trials)
{
    char count[24];
    std::snprintf(count, sizeof count, " [%d]", trials);
    return created.FormatLocale() + count;
}

void FillSessionLines(QListWidget& list, CFFDbase& database, int client, int protocol)
{
    const QSignalBlocker quiet(&list);
    list.clear();
    if (client == 0 || protocol == 0)
        return;
    std::vector<CSessionRecord> sessions;
    database.GetSessionList(client, protocol, sessions);
    // The trial counts of all of them in one query, not one a session.
    std::unordered_map<int, int> trials;
    if (!sessions.empty())
        database.GetTrialCounts(client, trials);
    for (const CSessionRecord& s : sessions) {
        const auto count = trials.find(s.SessionRecID);
        QListWidgetItem* item = AddRecordItem(
            list, SessionLine(s.DateCreated, count == trials.end() ? 0 : count->second), s.SessionRecID);
        item->setData(kSessionDateRole, QString::fromStdString(s.DateCreated.FormatLocale()));
    }
}

std::vector<int32_t> ChosenIds(const QListWidget& list)
{
    std::vector<int32_t> ids;
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->isSelected())
            ids.push_back(RecordIdOf(list.item(row)));
    return ids;
}

std::vector<std::string> SessionDatesOf(const QListWidget& list, const std::vector<int32_t>& ids)
{
    std::vector<std::string> dates;
    for (int row = 0; row < list.count(); ++row)
        if (std::find(ids.begin(), ids.end(), RecordIdOf(list.item(row))) != ids.end())
            dates.push_back(list.item(row)->data(kSessionDateRole).toString().toStdString());
    return dates;
}

namespace {

// A box not shown yet takes the width its own sizing gives it at its first show (as wide
// as its widest entry), without that sizing's measure of every entry in full, which for
// thousands of clients keeps the window's thread for a long while: the entries are
// weighed by the advances of their characters and only the widest few measured.
void FitToEntries(QComboBox& box, const QList<QString>& texts)
{
    // Holds the box's own icon size once it is fitted.
    constexpr const char* kFitted = "fittedToEntries";
    const bool fitted = box.property(kFitted).isValid();
    if (box.isVisible() || (!fitted && box.sizeAdjustPolicy() != QComboBox::AdjustToContentsOnFirstShow))
        return;
    if (texts.isEmpty()) {
        // Sized as the box sizes itself when it holds nothing.
        if (fitted) {
            box.setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
            box.setMinimumWidth(0);
            box.setIconSize(box.property(kFitted).toSize());
            box.setProperty(kFitted, QVariant());
        }
        return;
    }
    const QFontMetrics fm = box.fontMetrics();
    QHash<QChar, int> advances;
    std::vector<std::pair<int, qsizetype>> weighed;
    weighed.reserve(static_cast<size_t>(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        int width = 0;
        for (const QChar c : texts[i]) {
            auto known = advances.constFind(c);
            if (known == advances.constEnd())
                known = advances.insert(c, fm.horizontalAdvance(c));
            width += *known;
        }
        weighed.emplace_back(width, i);
    }
    // Kerning moves a text's width by a few pixels at most.
    constexpr size_t kMeasured = 16;
    const size_t measured = std::min(kMeasured, weighed.size());
    std::partial_sort(weighed.begin(), weighed.begin() + static_cast<std::ptrdiff_t>(measured), weighed.end(),
        [](const auto& a, const auto& b) { return a.first > b.first; });
    int widest = 0;
    for (size_t i = 0; i < measured; ++i)
        widest = std::max(widest, fm.boundingRect(texts[weighed[i].second]).width());
    // What the box's own sizing makes of that text width (its entries have no icons).
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = box.isEditable();
    option.frame = box.hasFrame();
    option.iconSize = fitted ? box.property(kFitted).toSize() : box.iconSize();
    const QSize contents(widest, std::max(fm.height(), 14) + 2);
    const int width = box.style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, &box).width();
    if (!fitted)
        box.setProperty(kFitted, box.iconSize());
    // Sized by its minimum width alone; its entries have no icons, whose room would
    // otherwise make the box taller.
    box.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box.setIconSize(QSize(box.property(kFitted).toSize().width(), 0));
    box.setMinimumWidth(std::min(width, box.maximumWidth()));
}

} // namespace

void FillClientCombo(QComboBox& box, CFFDbase& database, int chosen, int except)
{
    std::vector<IdTextItem> clients;
    database.GetClientList(clients, theApp.nListClientsBy == 1);
    const QSignalBlocker quiet(&box);
    box.clear();
    // Every client at once into the list's own model: the list grows with the database.
    auto* model = qobject_cast<QStandardItemModel*>(box.model());
    QList<QStandardItem*> items;
    items.reserve(static_cast<qsizetype>(clients.size()));
    QList<QString> texts;
    texts.reserve(static_cast<qsizetype>(clients.size()));
    int row = 0, chosenRow = -1;
    for (const IdTextItem& c : clients) {
        if (c.id == except && except != 0)
            continue;
        if (c.id == chosen && chosenRow < 0)
            chosenRow = row;
        ++row;
        texts.append(QString::fromStdString(c.text));
        if (!model) {
            box.addItem(texts.back(), c.id);
            continue;
        }
        auto* item = new QStandardItem(texts.back());
        item->setData(c.id, Qt::UserRole);
        items.append(item);
    }
    if (model)
        model->invisibleRootItem()->appendRows(items);
    box.setCurrentIndex(chosenRow);
    // Capped first: the box is fitted within its cap.
    KeepToNameWidth(box);
    FitToEntries(box, texts);
}

void FillProtocolComboOf(QComboBox& box, CFFDbase& database, int chosen)
{
    std::vector<ProtocolListItem> protocols;
    database.GetProtocolList(protocols);
    const QSignalBlocker quiet(&box);
    box.clear();
    for (const ProtocolListItem& p : protocols)
        box.addItem(QString::fromStdString(p.Name), p.ProtocolRecID);
    box.setCurrentIndex(box.findData(chosen));
    KeepToNameWidth(box);
}

int SettleCombo(QComboBox& box)
{
    const bool single = box.count() < 2;
    if (single && box.count() == 1) {
        const QSignalBlocker quiet(&box);
        box.setCurrentIndex(0);
    }
    box.setEnabled(!single);
    return ComboIdOf(box);
}

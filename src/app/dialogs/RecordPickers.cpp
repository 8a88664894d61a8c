#include "app/dialogs/RecordPickers.h"

#include "context/ZelApp.h"
#include "database/FFDbase.h"

#include <QComboBox>
#include <algorithm>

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
}

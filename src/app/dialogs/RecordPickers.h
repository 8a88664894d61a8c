#pragma once
// Record pickers: list entries that show a record's text and keep its id.
#include <QListWidget>
#include <string>

inline constexpr int kRecordIdRole = Qt::UserRole;

QListWidgetItem* AddRecordItem(QListWidget& list, const std::string& text, int id);
// The id kept by the entry; 0 for none.
int RecordIdOf(const QListWidgetItem* item);
// The entry that is current and selected, or null.
QListWidgetItem* ChosenItem(const QListWidget& list);
// Every stored protocol by name, after emptying the list.
void FillProtocolList(QListWidget& list);

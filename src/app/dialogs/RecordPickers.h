#pragma once
// Record pickers: list entries that show a record's text and keep its id.
#include <QListWidget>
#include <string>

class QComboBox;

inline constexpr int kRecordIdRole = Qt::UserRole;

QListWidgetItem* AddRecordItem(QListWidget& list, const std::string& text, int id);
// The id kept by the entry; 0 for none.
int RecordIdOf(const QListWidgetItem* item);
// The entry that is current and selected, or null.
QListWidgetItem* ChosenItem(const QListWidget& list);
// Every stored protocol by name, after emptying the list.
void FillProtocolList(QListWidget& list);
// The chosen entry's id of a drop-down list; 0 when none is chosen.
int ComboIdOf(const QComboBox& box);
// Every stored protocol by name, sorted without regard to case, after emptying the box;
// the one of that id chosen (none when it is not there).
void FillProtocolCombo(QComboBox& box, int protocolRecId);

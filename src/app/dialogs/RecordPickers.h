#pragma once
// Record pickers: list entries that show a record's text and keep its id.
#include <QListWidget>
#include <cstdint>
#include <string>
#include <vector>

class CFFDbase;
class COleDateTime;
class QComboBox;

inline constexpr int kRecordIdRole = Qt::UserRole;
// A session entry's Date Created as its line shows it (FillSessionLines).
inline constexpr int kSessionDateRole = Qt::UserRole + 1;

QListWidgetItem* AddRecordItem(QListWidget& list, const std::string& text, int id);
// The id kept by the entry; 0 for none.
int RecordIdOf(const QListWidgetItem* item);
// The entry that is current and selected, or null.
QListWidgetItem* ChosenItem(const QListWidget& list);
// Every stored protocol by name, after emptying the list.
void FillProtocolList(QListWidget& list);
// The chosen entry's id of a drop-down list; 0 when none is chosen.
int ComboIdOf(const QComboBox& box);
// A drop-down list of records grows with its entries up to the width of 40 characters: a
// longer name is cut in the box and shown whole in its open list, so that the dialog
// keeps to the screen. The fills below keep their boxes so.
void KeepToNameWidth(QComboBox& box);
// Every stored protocol by name, sorted without regard to case, after emptying the box;
// the one of that id chosen (none when it is not there).
void FillProtocolCombo(QComboBox& box, int protocolRecId);

// ---- The session lists of the exchange dialogs

// A session's line: its Date Created in the locale's form, then " [n]" with its number of
// trials.
std::string SessionLine(const COleDateTime& created, int trials);
// The sessions of that client and protocol in the database, in its list order, each with
// its trial count and its key; the list is emptied first (and stays empty for a key of
// 0, which would name every row).
void FillSessionLines(QListWidget& list, CFFDbase& database, int client, int protocol);
// The ids of every selected entry, in list order.
std::vector<int32_t> ChosenIds(const QListWidget& list);
// The Date Created of each session entry whose id is among `ids`, as its line shows it
// (FillSessionLines), in list order: the sessions may no longer be in the database.
std::vector<std::string> SessionDatesOf(const QListWidget& list, const std::vector<int32_t>& ids);
// Every client of the database by display name but `except`, after emptying the box;
// the one of id `chosen` chosen (none when it is not there).
void FillClientCombo(QComboBox& box, CFFDbase& database, int chosen, int except = 0);
// Every protocol of the database by name, in its order, after emptying the box; the one
// of id `chosen` chosen.
void FillProtocolComboOf(QComboBox& box, CFFDbase& database, int chosen);
// A box of fewer than two entries shows its entry (when it has one) and is disabled;
// one of more is enabled. Answers the id chosen now.
int SettleCombo(QComboBox& box);

#pragma once
// Edits of the fixed character fields of a binary block, whose text is stored in
// Windows-1252, one byte a character.
#include <QString>
#include <initializer_list>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// The edit takes no more than `width` characters: what is typed or pasted beyond the
// width is not taken.
void LimitToField(QLineEdit* edit, int width);
void LimitToField(QPlainTextEdit* edit, int width);

// The notice names the characters of the edits' texts that the code page has no form for
// and the field would keep as "?"; it is empty while there are none.
void NoticeUnstorable(QLabel* notice, std::initializer_list<QWidget*> edits);
// The notice's text for those characters, one line (the first twenty named); empty for
// none.
QString UnstorableNotice(const QString& characters);

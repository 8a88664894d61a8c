/*
 * Holds edits to a fixed width and reports characters their code page cannot keep. The width limit
 * is Qt's own for a line edit, and for a plain text edit a handler on the document that cuts the
 * excess after each change. The notice is rebuilt from the texts of the watched edits whenever one
 * of them changes.
 */
#include "platform/gui/CharacterField.h"

#include "platform/Text1252.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <vector>

namespace {

QString TextOf(const QWidget* edit)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(edit))
        return line->text();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(edit))
        return plain->toPlainText();
    return {};
}

} // namespace

void LimitToField(QLineEdit* edit, int width)
{
    edit->setMaxLength(width);
}

void LimitToField(QPlainTextEdit* edit, int width)
{
    QTextDocument* doc = edit->document();
    QObject::connect(doc, &QTextDocument::contentsChange, edit, [doc, width](int position, int, int added) {
        // The count holds the closing paragraph separator; a line break counts one.
        const int excess = doc->characterCount() - 1 - width;
        // The removal below signals a change again; that nested call ends here, as the text then
        // fits or nothing was added.
        if (excess <= 0 || added <= 0)
            return;
        // What came in last goes, never half a surrogate pair; a change of the whole
        // text counts the closing separator too.
        const int end = std::min(position + added, doc->characterCount() - 1);
        // With width 10, pasting 5 characters at position 3 of an 8-character text gives an excess
        // of 3 and an end of 8, so positions 5 to 7 go and the old text after the paste stays.
        int from = std::max(position, end - excess);
        if (from > position && doc->characterAt(from).isLowSurrogate())
            --from;
        QTextCursor cursor(doc);
        cursor.setPosition(from);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    });
}

QString UnstorableNotice(const QString& characters)
{
    if (characters.isEmpty())
        return {};
    // One line: the first characters name the kind of trouble, the rest is left out.
    constexpr int kNamed = 20;
    QStringList each;
    for (int i = 0; i < characters.size(); ++i) {
        const int n = characters.at(i).isHighSurrogate() && i + 1 < characters.size() ? 2 : 1;
        // Tested before adding, so exactly twenty characters get no closing mark; the twenty-first
        // brings it.
        if (each.size() == kNamed) {
            each.push_back(QString::fromUtf8("\xE2\x80\xA6"));
            break;
        }
        each.push_back(characters.mid(i, n));
        i += n - 1;
    }
    return QString("Cannot be stored, would read \"?\": %1").arg(each.join(' '));
}

void NoticeUnstorable(QLabel* notice, std::initializer_list<QWidget*> edits)
{
    // The list's array ends with the call, while the handler lives on, so the pointers are copied.
    const std::vector<QWidget*> watched(edits);
    const auto update = [notice, watched] {
        std::string all;
        for (const QWidget* edit : watched)
            all += TextOf(edit).toStdString();
        notice->setText(UnstorableNotice(QString::fromStdString(Unstorable1252(all))));
    };
    for (QWidget* edit : watched) {
        if (auto* line = qobject_cast<QLineEdit*>(edit))
            QObject::connect(line, &QLineEdit::textChanged, notice, update);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(edit))
            QObject::connect(plain, &QPlainTextEdit::textChanged, notice, update);
    }
    QPalette palette = notice->palette();
    palette.setColor(QPalette::WindowText, QColor(0x99, 0, 0));
    notice->setPalette(palette);
    // Texts already in the edits are reported at once, before a first change.
    update();
}

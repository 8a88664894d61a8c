// The mail step: a recording xdg-email first on the search path takes one "--attach" per
// file, each path one argument; when it is missing or fails, the message is a .eml file
// whose decoded attachments are the files.
#include "exchange/SendEmail.h"

#include "ExchangeSupport.h"
#include "platform/Files.h"
#include "support/MailRecorder.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

using namespace ExchangeTest;

namespace {

// Works on bytes, not characters: "%C3%AB" becomes the two bytes C3 AB, the UTF-8 form of one
// letter, so the result can be compared with the names as the test holds them.
std::string PercentDecoded(const std::string& text)
{
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(text)).toStdString();
}

// The attachments of a saved message: name (from filename*) to decoded bytes.
std::map<std::string, Bytes> Attachments(const std::string& eml)
{
    std::map<std::string, Bytes> out;
    const std::string text = ReadText(eml);
    const size_t b = text.find("boundary=\"");
    // A message without a quoted boundary gives an empty map, which the caller's count of
    // attachments then reports.
    if (b == std::string::npos)
        return out;
    // 10 is the length of boundary=" and the leading "--" is what MIME puts before the boundary on
    // a delimiter line: boundary="xy" gives "--xy".
    const std::string boundary = "--" + text.substr(b + 10, text.find('"', b + 10) - b - 10);
    // A part is the text between two delimiters. The closing "--xy--" begins like the others, so
    // it ends the last part; what follows it is not read.
    for (size_t at = text.find(boundary); at != std::string::npos;) {
        const size_t next = text.find(boundary, at + boundary.size());
        if (next == std::string::npos)
            break;
        const std::string part = text.substr(at + boundary.size(), next - at - boundary.size());
        // Moved on before the checks below, or their continue would take the same part forever.
        at = next;
        const size_t name = part.find("filename*=UTF-8''");
        const size_t body = part.find("\r\n\r\n");
        // A part with no filename* is not an attachment, and is passed over.
        if (name == std::string::npos || body == std::string::npos)
            continue;
        const size_t nameEnd = part.find("\r\n", name);
        // 17 is the length of filename*=UTF-8'' and the name runs to the end of its line.
        const std::string encoded = part.substr(name + 17, nameEnd - name - 17);
        // Qt's default decoding skips characters outside the Base64 alphabet, so the line breaks
        // within the body and before the next delimiter do no harm.
        const QByteArray data = QByteArray::fromBase64(QByteArray::fromStdString(part.substr(body + 4)));
        out[PercentDecoded(encoded)] = Bytes(data.begin(), data.end());
    }
    return out;
}

} // namespace

TEST(SendEmail, OneArgumentPerFileOrAMessageToSendByHand)
{
    TempFolder dir;
    const std::string names[] = { "visit one.exp", "a,b;c.exp", "quote\"d 'x'.exp", "Zoë Ærø.exp" };
    const struct {
        const char* what;
        bool present;
        int answer;
        // Indexes into names: { 1, 3 } mails "a,b;c.exp" and "Zoë Ærø.exp".
        std::vector<size_t> files;
    } cases[] = {
        { "one attachment", true, 0, { 0 } },
        { "two attachments with a comma and a semicolon", true, 0, { 0, 1 } },
        { "quotes and letters beyond ASCII", true, 0, { 2, 3 } },
        { "the mail program answers 3", true, 3, { 1, 3 } },
        { "no mail program", false, 0, { 0, 1, 2, 3 } },
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir.File("case" + std::to_string(++run));
        std::filesystem::create_directories(folder);
        std::vector<std::string> paths, shown;
        for (size_t i : c.files) {
            paths.push_back(folder + "/" + names[i]);
            shown.push_back(names[i]);
            // Size and seed both follow the index (file 0 has 1000 bytes, file 3 has 1231), so
            // contents attached under the wrong name are noticed.
            WriteBytes(paths.back(), HalfCompressible(1000 + 77 * i, static_cast<uint32_t>(i)));
        }
        // Taken once the case's folder and files exist, so that they do not count as added by the
        // mailing.
        const std::set<std::string> before = Entries(dir.Path());
        MailProgram program(folder + "/bin", c.present, c.answer);
        CSendEmail mail;
        std::string message;
        const BOOL sent = MailDocuments(mail, nullptr, paths, shown, message);
        EXPECT_EQ(sent, c.present && c.answer == 0);
        // Checked for the program that answers 3 as well: it gets its arguments before it fails.
        if (c.present) {
            std::vector<std::string> expected;
            for (const std::string& p : paths) {
                expected.push_back("--attach");
                expected.push_back(p);
            }
            EXPECT_EQ(program.Arguments(), expected);
        }
        if (sent) {
            EXPECT_TRUE(message.empty());
            EXPECT_EQ(Entries(dir.Path()), before) << "no message saved";
            continue;
        }
        // "Send Mail Error." and the saved message, which holds the files.
        EXPECT_EQ(message.rfind("Send Mail Error.", 0), 0u) << message;
        std::set<std::string> added;
        for (const std::string& e : Entries(dir.Path()))
            if (!before.count(e))
                added.insert(e);
        // Fatal, because the next line dereferences the first entry of the set.
        ASSERT_EQ(added.size(), 1u);
        const std::string eml = dir.File(*added.begin());
        EXPECT_EQ(eml.substr(eml.size() - 4), ".eml");
        EXPECT_NE(message.find(eml), std::string::npos) << message;
        const std::map<std::string, Bytes> attached = Attachments(eml);
        ASSERT_EQ(attached.size(), paths.size());
        for (size_t i = 0; i < paths.size(); ++i) {
            // Fatal, because at() below throws for a name that is not there.
            ASSERT_TRUE(attached.count(shown[i])) << shown[i];
            EXPECT_EQ(attached.at(shown[i]), FileOf(paths[i])) << shown[i];
        }
        const std::string text = ReadText(eml);
        // The line break before "To:" limits the search to the start of a line; the subject line
        // must be there, but empty.
        EXPECT_EQ(text.find("\nTo:"), std::string::npos) << "no recipient";
        EXPECT_NE(text.find("Subject: \r\n"), std::string::npos);
        std::filesystem::remove(eml);
    }
}

TEST(SendEmail, TheMailProgramIsFoundOnTheSearchPathOnly)
{
    TempFolder dir;
    {
        // The block ends this MailProgram before the recorder below is set up, so the two never
        // overlap.
        MailProgram none(dir.File("empty"), false, 0);
        CSendEmail mail;
        EXPECT_EQ(mail.LoadMapi(), CSendEmail::kNoMailProgram);
        EXPECT_EQ(mail.Open(nullptr), CSendEmail::kNoMailProgram);
    }
    MailProgram recorder(dir.File("bin"), true, 0);
    CSendEmail mail;
    EXPECT_EQ(mail.Open(nullptr), CSendEmail::kLoaded);
    EXPECT_EQ(mail.Program(), dir.File("bin/xdg-email"));
    EXPECT_EQ(mail.Logon(), 0);
    EXPECT_EQ(mail.Logoff(), 0);
}

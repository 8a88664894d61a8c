/*
 * Gives files to the desktop's mail command as attachments, or writes them into a MIME message
 * file when that fails. MailDocuments runs the whole: Open finds the command and keeps its path in
 * strProgram, SendDocuments starts it, and Close empties the path, so another sending needs
 * another Open. SaveMessage works without Open. Open, SendDocuments and SaveMessage each clear the
 * last error first, so a reason must be copied before the next of them is called.
 */
#include "exchange/SendEmail.h"

#include "platform/Files.h"
#include "platform/JobInHand.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kProgram = "xdg-email";
constexpr const char* kSendMailErrorText = "Send Mail Error.";
constexpr int kPollMs = 50;
// Base64 lines of 76 characters hold 57 bytes each.
constexpr size_t kLineBytes = 57;
// A multiple of 57, and so of 3: 58,368 bytes become 1,024 full lines, and base64 padding can
// appear only after a file's last piece.
constexpr size_t kChunkBytes = kLineBytes * 1024;

// The mail program gets a path that does not depend on its own current folder.
QString Absolute(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath();
}

// A parameter value in the form of RFC 2231: charset, empty language, then every byte
// outside the attribute characters as %XX.
std::string ExtendedValue(const std::string& utf8)
{
    // "é.csv" becomes UTF-8''%C3%A9.csv. Quotes, blanks, CR and LF are escaped too, so a name can
    // stand unquoted in a header and cannot end its line.
    static const char* const kHex = "0123456789ABCDEF";
    std::string out = "UTF-8''";
    for (const unsigned char c : utf8) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || std::strchr("!#$&+-.^_`|~", c) != nullptr;
        // strchr also finds the terminating zero of its list, so a NUL byte passes as plain above
        // and needs this test to become %00.
        if (plain && c != '\0') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// A name for the message in the working folder that no file has yet.
std::string FreeMessagePath(const std::string& firstName)
{
    std::string stem = firstName.empty() ? std::string("message") : firstName;
    // Cut at the first dot, not the last: "Report.2.xlsx" gives "Report". A dot in first place
    // does not count, so ".notes" stays whole.
    const size_t dot = stem.find('.');
    if (dot != std::string::npos && dot > 0)
        stem.resize(dot);
    const std::string folder = Files::WorkingFolder() + "/";
    std::string path = folder + stem + ".eml";
    // With "Report.eml" taken the next tries are "Report-2.eml" and "Report-3.eml"; an empty file
    // counts as taken too.
    for (int n = 2; Files::Size(path) >= 0; ++n)
        path = folder + stem + "-" + std::to_string(n) + ".eml";
    return path;
}

} // namespace

int CSendEmail::LoadMapi()
{
    strProgram = QStandardPaths::findExecutable(kProgram).toStdString();
    return strProgram.empty() ? kNoMailProgram : kLoaded;
}

int CSendEmail::Open(QObject* owner)
{
    ClearError();
    pOwner = owner;
    if (LoadMapi() != kLoaded)
        return RaiseError(std::string("No mail program: ") + kProgram + " is not on the search path.", kNoMailProgram);
    return kLoaded;
}

void CSendEmail::Close()
{
    strProgram.clear();
    pOwner = nullptr;
}

int CSendEmail::SendDocuments(const std::vector<std::string>& paths, const std::vector<std::string>&)
{
    ClearError();
    if (strProgram.empty())
        return RaiseError(std::string(kProgram) + " is not loaded.", -1);
    // The arguments go to the program as a list, without a shell, so blanks and quotes in a path
    // need no escaping.
    QStringList arguments;
    for (const std::string& path : paths)
        arguments << "--attach" << Absolute(path);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QString::fromStdString(strProgram), arguments);
    if (!process.waitForStarted())
        return RaiseError(strProgram + " could not be started: " + process.errorString().toStdString(), -1);
    // The mail program may take its time; the windows keep painting meanwhile, input waits.
    const CJobInHand inHand("the mail program");
    while (!process.waitForFinished(kPollMs))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Asked before the exit code, which means something only after a normal end.
    if (process.exitStatus() != QProcess::NormalExit)
        return RaiseError(strProgram + " ended abnormally.", -1);
    if (process.exitCode() != 0)
        return RaiseError(strProgram + " answered " + std::to_string(process.exitCode()) + ".", process.exitCode());
    return 0;
}

BOOL CSendEmail::SaveMessage(
    const std::vector<std::string>& paths, const std::vector<std::string>& names, std::string& emlPath)
{
    ClearError();
    emlPath.clear();
    const std::string path = FreeMessagePath(names.empty() ? std::string() : names.front());
    // The underscore is not in the base64 alphabet, so no line of an attachment can be mistaken
    // for this boundary.
    const std::string boundary
        = "=_zel_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16).toStdString();
    Files::AtomicFile out(path);
    std::string why;
    // Each later step runs only while ok holds, so `why` keeps the reason of the first failure.
    auto put = [&](const std::string& text) { return out.Write(text.data(), text.size(), &why); };
    // X-Unsent asks mail programs that know it to open the message as a draft. The empty line ends
    // the headers; the sentence after it is shown only by readers without MIME.
    bool ok = out.Open(&why)
        && put("MIME-Version: 1.0\r\nSubject: \r\nX-Unsent: 1\r\nContent-Type: multipart/mixed;\r\n boundary=\""
            + boundary + "\"\r\n\r\nThis is a message in MIME format.\r\n");
    for (size_t i = 0; ok && i < paths.size(); ++i) {
        // A path without a name of its own in `names` goes under its file name.
        const std::string name = i < names.size() ? names[i] : Files::FileNameOf(paths[i]);
        const std::string value = ExtendedValue(name);
        ok = put("\r\n--" + boundary + "\r\nContent-Type: application/octet-stream;\r\n name*=" + value
            + "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment;\r\n filename*=" + value
            + "\r\n\r\n");
        std::FILE* file = ok ? std::fopen(Absolute(paths[i]).toStdString().c_str(), "rb") : nullptr;
        if (ok && !file) {
            why = "cannot read " + paths[i] + ": " + std::strerror(errno);
            ok = false;
        }
        QByteArray chunk(static_cast<qsizetype>(kChunkBytes), '\0');
        while (ok) {
            const size_t got = std::fread(chunk.data(), 1, kChunkBytes, file);
            // Zero means the end or a read error; ferror tells them apart after the loop. An empty
            // file gives a part without lines.
            if (got == 0)
                break;
            const QByteArray encoded
                = QByteArray::fromRawData(chunk.constData(), static_cast<qsizetype>(got)).toBase64();
            std::string lines;
            // The last line may be shorter: 100 bytes encode to 136 characters, a line of 76 and
            // one of 60.
            for (qsizetype at = 0; at < encoded.size(); at += 76)
                lines += encoded.mid(at, 76).toStdString() + "\r\n";
            ok = put(lines);
        }
        if (file) {
            if (ok && std::ferror(file)) {
                why = "cannot read " + paths[i] + ": " + std::strerror(errno);
                ok = false;
            }
            std::fclose(file);
        }
    }
    // The two dashes after the boundary close the message. Commit comes last and is reached only
    // when every write before it succeeded.
    ok = ok && put("\r\n--" + boundary + "--\r\n") && out.Commit(&why);
    if (!ok)
        return RaiseError("The message could not be saved as " + path + ": " + why);
    emlPath = path;
    return TRUE;
}

BOOL MailDocuments(CSendEmail& mail, QObject* owner, const std::vector<std::string>& paths,
    const std::vector<std::string>& names, std::string& message)
{
    message.clear();
    std::string why;
    if (mail.Open(owner) == CSendEmail::kLoaded) {
        mail.Logon();
        const int sent = mail.SendDocuments(paths, names);
        mail.Logoff();
        mail.Close();
        if (sent == 0)
            return TRUE;
    }
    // Copied now, because SaveMessage clears the error; if saving fails as well, the user is told
    // both reasons.
    why = mail.Error();
    std::string saved;
    if (mail.SaveMessage(paths, names, saved))
        message = std::string(kSendMailErrorText) + "\n\n" + why + "\nThe message was saved as " + saved
            + "; open it in a mail program to send it.";
    else
        message = std::string(kSendMailErrorText) + "\n\n" + why + "\n" + mail.Error();
    // FALSE even when the message was saved, since the mail program did not take the files.
    return FALSE;
}

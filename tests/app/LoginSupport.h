#pragma once
// What the login tests share: a password store file of the old layout built byte by
// byte, a developer access code of the test's own, and the password dialog driven by
// its keys.
#include "app/dialogs/DeveloperCode.h"
#include "app/dialogs/PasswordDlg.h"
#include "platform/BinaryIO.h"
#include "platform/Files.h"
#include "platform/SecretHash.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

// A work factor that keeps the tests quick; the program's own is tested once.
inline constexpr uint32_t kTestIterations = 1000;
inline constexpr const char* kTestDeveloperCode = "Tulip";

// 376 bytes as old installations wrote them: fillers in their ranges, the length at 20
// and character i at 34 + 11 i.
inline Bytes LegacyStore(const std::string& password)
{
    Bytes b(376, 0);
    for (size_t i = 0; i < 17; ++i)
        b[i] = static_cast<uint8_t>((i * 7) % 40);
    BlockWriter(b).PutI32(20, static_cast<int32_t>(password.size()));
    for (size_t i = 0; i < 30; ++i) {
        for (size_t k = 0; k < 10; ++k)
            b[24 + 11 * i + k] = static_cast<uint8_t>(65 + (i + 3 * k) % 40);
        b[34 + 11 * i] = i < password.size() ? static_cast<uint8_t>(password[i]) : static_cast<uint8_t>(65 + i % 40);
    }
    for (size_t i = 354; i < 373; ++i)
        b[i] = static_cast<uint8_t>((i * 5) % 128);
    return b;
}

inline Bytes WithLength(Bytes b, int32_t length)
{
    BlockWriter(b).PutI32(20, length);
    return b;
}

// The password as the old layout's reader finds it: empty when the length is 0.
inline std::string ReadAsLegacy(const Bytes& b)
{
    const int32_t n = BlockReader(b).I32(20);
    std::string s;
    for (int32_t i = 0; i >= 0 && i < n && i < 30; ++i)
        s += static_cast<char>(b[34 + 11 * static_cast<size_t>(i)]);
    return s;
}

inline bool Contains(const Bytes& b, const std::string& text)
{
    return std::search(b.begin(), b.end(), text.begin(), text.end()) != b.end();
}

// The test's developer access code, in the test's working folder (a TempFolder).
class TestDeveloperCode {
public:
    TestDeveloperCode()
    {
        const std::string line = SecretHash::Format(*SecretHash::Make(kTestDeveloperCode, kTestIterations)) + "\n";
        EXPECT_TRUE(
            Files::WriteAtomic(Files::WorkingFolder() + "/" + DeveloperCode::kFileName, line.data(), line.size()));
        DeveloperCode::SetFolder(Files::WorkingFolder());
    }
    ~TestDeveloperCode() { DeveloperCode::SetFolder({}); }
    TestDeveloperCode(const TestDeveloperCode&) = delete;
    TestDeveloperCode& operator=(const TestDeveloperCode&) = delete;
};

// Fills an edit of the dialog (by its name) and presses a key on the dialog.
inline void Type(CPasswordDlg& dlg, const char* edit, const std::string& text)
{
    auto* e = dlg.findChild<QLineEdit*>(edit);
    ASSERT_TRUE(e);
    e->setText(QString::fromStdString(text));
}
inline void Press(CPasswordDlg& dlg, Qt::Key key)
{
    QTest::keyClick(&dlg, key);
}

// A scripted answer to the password dialog: types the entry, and the repeated entry
// after an Enter when one is given, then presses the last key.
inline std::function<int(void*)> Answer(std::string enter, std::string confirm = {}, Qt::Key last = Qt::Key_Return)
{
    return [enter, confirm, last](void* d) {
        auto& dlg = *static_cast<CPasswordDlg*>(static_cast<QDialog*>(d));
        Type(dlg, "enter", enter);
        if (!confirm.empty()) {
            Press(dlg, Qt::Key_Return);
            Type(dlg, "confirm", confirm);
        }
        Press(dlg, last);
        return dlg.result() == QDialog::Accepted ? 1 : 0;
    };
}

// The prompt seam: prompts counted while they are shown, work deferred until the last one
// has closed, and real message boxes owned by a window that stays.
#include "platform/Prompt.h"

#include "platform/gui/WidgetPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Answers every prompt at once, running `whileShown` first as if the user took a while.
class InlineHandler final : public Prompt::Handler {
public:
    int Message(const Prompt::Request&) override
    {
        if (whileShown)
            whileShown();
        return Prompt::IdOk;
    }
    std::string File(const Prompt::FileRequest&) override { return {}; }
    int Dialog(const Prompt::DialogRequest&) override { return Message({}); }

    std::function<void()> whileShown;
};

class HandlerScope {
public:
    explicit HandlerScope(Prompt::Handler* handler)
        : previous(Prompt::SetHandler(handler))
    {
    }
    ~HandlerScope() { Prompt::SetHandler(previous); }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    Prompt::Handler* previous;
};

// The one message box up now, or null.
QMessageBox* OpenBox()
{
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

} // namespace

TEST(PromptSeam, WorkDeferredUnderPromptsRunsOnceTheLastOneHasClosed)
{
    InlineHandler handler;
    HandlerScope scope(&handler);
    std::vector<std::string> events;

    Prompt::WhenNoneShowing([&] { events.push_back("at once"); });
    EXPECT_EQ(events, std::vector<std::string>({ "at once" }));

    events.clear();
    bool nested = false;
    handler.whileShown = [&] {
        events.push_back("shown " + std::to_string(Prompt::Showing()));
        Prompt::WhenNoneShowing([&] { events.push_back("deferred " + std::to_string(Prompt::Showing())); });
        if (!nested) {
            nested = true; // a prompt opened from a prompt: the work waits for the outer one too
            Prompt::Dialog(1, nullptr, {});
            events.push_back("inner closed");
        }
    };
    Prompt::Show("outer");
    EXPECT_EQ(events, std::vector<std::string>({ "shown 1", "shown 2", "inner closed", "deferred 0", "deferred 0" }));
    EXPECT_EQ(Prompt::Showing(), 0);
}

TEST(WidgetPrompt, ABoxOutlivesTheWindowThatWasActiveWhenItOpened)
{
    WidgetPromptHandler handler;
    HandlerScope scope(&handler);
    for (QWidget* owner : { static_cast<QWidget*>(nullptr), new QWidget }) {
        SetPromptOwner(owner);
        if (owner)
            owner->show();
        // A short-lived window is active when the box opens (a splash, say) and is deleted
        // while the box is up.
        QPointer<QWidget> transient = new QWidget(nullptr, Qt::SplashScreen);
        transient->show();
        QApplication::setActiveWindow(transient);
        ASSERT_EQ(QApplication::activeWindow(), transient.data());
        QPointer<QMessageBox> seen;
        QTimer::singleShot(50, [&] {
            seen = OpenBox();
            ASSERT_TRUE(seen);
            EXPECT_EQ(seen->parentWidget(), owner);
            delete transient.data();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTimer::singleShot(50, [&] {
                ASSERT_TRUE(seen) << "the box went with the window that was active";
                seen->button(QMessageBox::Ok)->click();
            });
        });
        EXPECT_EQ(Prompt::Show("Please create at least one protocol.", "", Prompt::Ok, Prompt::Stop), Prompt::IdOk);
        EXPECT_FALSE(transient);
        SetPromptOwner(nullptr);
        delete owner;
    }
}

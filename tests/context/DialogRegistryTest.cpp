#include "context/DialogRegistry.h"

#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A scale dialog as the graph screens make them: it registers itself when it opens and
// unregisters when it is destroyed.
class RegisteredDialog : public QDialog, public IEndableDialog {
public:
    explicit RegisteredDialog(CDialogRegistry& r)
        : registry(r)
    {
        registry.Add(this, 162);
    }
    ~RegisteredDialog() override { registry.Remove(this); }
    void EndAsCancelled() override { done(QDialog::Rejected); }
    CDialogRegistry& registry;
};

// A registered dialog that counts its ends; the end of one may destroy another.
class CountedDialog final : public IEndableDialog {
public:
    explicit CountedDialog(CDialogRegistry& r, std::unique_ptr<CountedDialog>* destroysOnEnd = nullptr)
        : registry(r)
        , victim(destroysOnEnd)
    {
        registry.Add(this, 0);
    }
    ~CountedDialog() { registry.Remove(this); }
    void EndAsCancelled() override
    {
        ++ends;
        if (victim)
            victim->reset();
    }
    CDialogRegistry& registry;
    std::unique_ptr<CountedDialog>* victim;
    int ends = 0;
};

class Plain final : public IEndableDialog {
public:
    void EndAsCancelled() override { ++ends; }
    int ends = 0;
};

} // namespace

TEST(DialogRegistry, AddRemoveAndCloseOnAnEmptyRegistry)
{
    CDialogRegistry registry;
    registry.CloseAll();
    EXPECT_EQ(registry.GetCount(), 0);
    EXPECT_EQ(registry.bFree, 1);

    Plain a, b;
    registry.Add(&a, 1);
    registry.Add(&b, 2);
    registry.Add(&a, 3);
    Plain other;
    registry.Remove(&other); // not registered: nothing changes
    EXPECT_EQ(registry.GetCount(), 3);
    registry.Remove(&a); // both entries of a
    EXPECT_EQ(registry.GetCount(), 1);

    // While a closing pass runs, Remove takes nothing out.
    registry.bFree = 0;
    registry.Remove(&b);
    EXPECT_EQ(registry.GetCount(), 1);
    registry.CloseAll();
    EXPECT_EQ(registry.GetCount(), 1);
    registry.bFree = 1;
    EXPECT_EQ(a.ends + b.ends + other.ends, 0);
}

TEST(DialogRegistry, ATrialEndEndsEveryOpenDialogAsCancelled)
{
    CDialogRegistry registry;
    auto first = std::make_unique<RegisteredDialog>(registry);
    auto second = std::make_unique<RegisteredDialog>(registry);
    auto gone = std::make_unique<RegisteredDialog>(registry);
    ASSERT_EQ(registry.GetCount(), 3);
    // A dialog destroyed while a pass runs is never touched.
    registry.bFree = 0;
    gone.reset();
    registry.bFree = 1;
    ASSERT_EQ(registry.GetCount(), 3);

    second->open();
    int result = -1;
    // The trial ends while the first dialog runs modally over the second.
    QTimer::singleShot(0, [&registry] { registry.CloseAll(); });
    result = first->exec();
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(second->result(), QDialog::Rejected);
    EXPECT_EQ(registry.GetCount(), 0);
    // Their later destruction finds the registry empty.
    first.reset();
    second.reset();
    EXPECT_EQ(registry.GetCount(), 0);
    EXPECT_EQ(registry.bFree, 1);
}

TEST(DialogRegistry, ADialogDestroyedWhileThePassRunsIsNeverEnded)
{
    CDialogRegistry registry;
    // The pass ends the last registered first: the killer's end destroys the earlier one.
    std::unique_ptr<CountedDialog> victim = std::make_unique<CountedDialog>(registry);
    CountedDialog killer(registry, &victim);
    CountedDialog other(registry);
    registry.CloseAll();
    EXPECT_EQ(victim, nullptr);
    EXPECT_EQ(killer.ends, 1);
    EXPECT_EQ(other.ends, 1);
    EXPECT_EQ(registry.GetCount(), 0);
    EXPECT_EQ(registry.bFree, 1);
}

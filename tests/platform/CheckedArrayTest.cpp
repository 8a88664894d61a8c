/*
 * Pins down what CCheckedArray does with bad indexes and how its storage grows. A bad access does
 * not stop the program: it sends a short text to the diagnostic hook and goes on with a fallback
 * value. The access tests collect those texts through a Reports object and compare them along with
 * the result; the growth tests watch GetCapacity instead.
 */
#include "platform/CheckedArray.h"

#include <gtest/gtest.h>

namespace {
struct Reports {
    Reports()
    {
        // The hook captures this, so the object must not be copied or moved; the destructor body
        // unhooks before texts is destroyed.
        SetArrayDiagnosticHook([this](const std::string& t) { texts.push_back(t); });
    }
    ~Reports() { SetArrayDiagnosticHook(nullptr); }
    std::vector<std::string> texts;
};
} // namespace

TEST(CheckedArray, OutOfRangeAccessTable)
{
    struct Case {
        const char* what;
        int size;
        std::function<float(CCheckedArray<float>&)> access;
        float result;
        std::vector<std::string> reports;
        std::vector<float> after;
    };
    const Case cases[] = {
        { "get past the end gives element 0", 3, [](auto& a) { return a.Get(5); }, 1.0f, { "float :Get!" },
            { 1, 2, 3 } },
        { "GetAt with a negative index", 3, [](auto& a) { return a.GetAt(-1); }, 1.0f, { "float :Get!" }, { 1, 2, 3 } },
        { "get of an empty array gives 0", 0, [](auto& a) { return a.Get(0); }, 0.0f, { "float :Get!" }, {} },
        { "write through index -1 is lost", 3,
            [](auto& a) {
                // The 9 must reach no element: a[1] still reads 2, the contents are compared
                // afterwards, and only the write is reported.
                a[-1] = 9.0f;
                return a[1];
            },
            2.0f, { "float :operator[]!" }, { 1, 2, 3 } },
        { "remove at the count removes nothing", 3,
            [](auto& a) {
                a.RemoveAt(3);
                return 0.0f;
            },
            0.0f, { "float :Remove!" }, { 1, 2, 3 } },
        { "remove in range closes the gap", 3,
            [](auto& a) {
                // Elements 1 and 2 go, so the 3 moves down to index 0.
                a.RemoveAt(0, 2);
                return a.Get(0);
            },
            3.0f, {}, { 3 } },
        { "in-range read reports nothing", 3, [](auto& a) { return a[2]; }, 3.0f, {}, { 1, 2, 3 } },
    };
    for (const Case& c : cases) {
        CCheckedArray<float> a;
        for (int i = 0; i < c.size; ++i)
            a.Add(static_cast<float>(i + 1));
        // Hooked up only after the array is filled, so texts holds nothing but what the access
        // reports.
        Reports reports;
        EXPECT_EQ(c.access(a), c.result) << c.what;
        EXPECT_EQ(reports.texts, c.reports) << c.what;
        // The loop below indexes c.after by the array's size, so a wrong size has to end the test
        // here.
        ASSERT_EQ(a.GetSize(), static_cast<int>(c.after.size())) << c.what;
        for (int i = 0; i < a.GetSize(); ++i)
            EXPECT_EQ(a[i], c.after[static_cast<size_t>(i)]) << c.what;
    }
}

TEST(CheckedArray, TypeNamesOfTheInstances)
{
    Reports reports;
    CCheckedArray<DWORD> d;
    d.Get(0);
    CCheckedArray<void*> p;
    // A pointer type has no name in the report, so its text starts at the colon.
    EXPECT_EQ(p.Get(2), nullptr);
    EXPECT_EQ(reports.texts, (std::vector<std::string> { "dword :Get!", ":Get!" }));
}

TEST(CheckedArray, GrowthFollowsTheFrameworkRule)
{
    CCheckedArray<float> a;
    a.SetSize(10);
    EXPECT_EQ(a.GetCapacity(), 10u); // a first allocation holds exactly the count
    a.Add(1.0f);
    EXPECT_EQ(a.GetCapacity(), 14u); // 10 + max(4, 10 / 8)
    a.SetSize(0);
    EXPECT_EQ(a.GetCapacity(), 0u); // storage freed
    EXPECT_EQ(a.GetData(), nullptr);
    a.Add(5.0f);
    // With the storage freed, an append is a first allocation again and holds one element, not
    // four.
    EXPECT_EQ(a.GetCapacity(), 1u);
    // Three elements do not fit the capacity of 1, so it grows by 100 to 101; the five asked for
    // next fit without another move.
    a.SetSize(3, 100);
    a.SetSize(5);
    EXPECT_EQ(a.GetCapacity(), 101u); // the stored grow-by value
    EXPECT_EQ(a[0], 5.0f);
    EXPECT_EQ(a[4], 0.0f); // new elements are zero
    CCheckedArray<float> b;
    b.Copy(a);
    EXPECT_EQ(b.GetSize(), 5);
    EXPECT_EQ(b[0], 5.0f);
}

TEST(CheckedArray, LongAppendsGrowGeometricallyWhateverTheGrowByValue)
{
    // A day-long record read value by value: the storage moves a few hundred times at
    // most, never once per grow-by step.
    constexpr int kCount = 1000000;
    for (const int growBy : { -1, 0, 1, 10, 500, 700 }) {
        SCOPED_TRACE(growBy);
        CCheckedArray<float> a;
        a.SetSize(0, growBy);
        size_t moves = 0, capacity = 0;
        // Stopping at 200 moves makes growth in fixed steps fail soon: a step of 1 would otherwise
        // move the storage a million times.
        for (int i = 0; i < kCount && moves < 200; ++i) {
            a.Add(static_cast<float>(i));
            if (a.GetCapacity() != capacity) {
                ++moves;
                capacity = a.GetCapacity();
            }
        }
        ASSERT_LT(moves, 200u);
        // The bound is 1,000,000 + 125,000 + 1,024, so growth may overshoot by about an eighth but
        // not double.
        EXPECT_LE(capacity, kCount + kCount / 8 + 1024u);
        ASSERT_EQ(a.GetSize(), kCount);
        EXPECT_EQ(a[kCount - 1], static_cast<float>(kCount - 1));
        // Only a count of zero frees the storage, as the growth test above shows.
        a.SetSize(kCount / 2); // a smaller count keeps the storage and the first values
        EXPECT_EQ(a.GetCapacity(), capacity);
        EXPECT_EQ(a[kCount / 2 - 1], static_cast<float>(kCount / 2 - 1));
    }
}

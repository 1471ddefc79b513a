// The foundation library: shared strings, growable lists, the exception.
#include <gtest/gtest.h>

#include <string>

#include "Zemb/Exception.h"
#include "Zemb/List.h"
#include "Zemb/String.h"

using Zemb::String;

namespace
{
    // Runs the action and returns the message of the Zemb::Exception it throws, or a fixed marker
    // text when nothing is thrown, so each bounds check reads as a single string comparison; an
    // exception of any other type is not caught here and fails the test through gtest.
    template <typename Action>
    std::string ThrownMessage(Action action)
    {
        try
        {
            action();
        }
        catch (const Zemb::Exception& exception)
        {
            return exception.GetMessage().CStr();
        }
        return "<nothing thrown>";
    }
}

// A default String owns no buffer at all, so CStr is null and even index 0 throws, while
// String("") owns a buffer holding only the terminator, so index 0 yields '\0' and index 1 is the
// first out of bounds.
TEST(String, NullAndEmptyAreDifferentForms)
{
    String null;
    EXPECT_EQ(null.Length(), 0);
    EXPECT_EQ(null.CStr(), nullptr);
    EXPECT_EQ(ThrownMessage([&] { (void)null[0]; }), "Cannot index empty string");

    String empty("");
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_STREQ(empty.CStr(), "");
    EXPECT_EQ(empty[0], '\0');
    EXPECT_EQ(ThrownMessage([&] { (void)empty[1]; }), "Index out of bounds");
}

// Indices 0 through Length() are accepted, the last one giving the terminator; for "abc" that is 0
// to 3, and 4, -1 and 1000 all throw.
TEST(String, IndexAcceptsTheTerminatorAndNothingBeyond)
{
    String abc("abc");
    EXPECT_EQ(abc[0], 'a');
    EXPECT_EQ(abc[2], 'c');
    EXPECT_EQ(abc[3], '\0');
    for (int index : {4, -1, 1000})
        EXPECT_EQ(ThrownMessage([&] { (void)abc[index]; }), "Index out of bounds") << index;
}

// The exception carries the file and a positive line of the check that threw, which for indexing
// is the header itself, not this test.
TEST(String, BoundsErrorsNameTheStringHeader)
{
    try
    {
        (void)String()[0];
        FAIL();
    }
    catch (const Zemb::Exception& exception)
    {
        EXPECT_STREQ(exception.GetFile().CStr(), "frameworks/zemb/include/Zemb/String.h");
        EXPECT_GT(exception.GetLine(), 0);
    }
}

// With a null or empty right side the result shares the left operand's buffer instead of copying
// it, so the count rises by one per result: abc plus sameAsLeft make 2, viaEmptyText makes 3.
TEST(String, ConcatenationSharesWhenTheRightSideIsEmpty)
{
    String abc("abc");
    String sameAsLeft = abc + String();
    EXPECT_EQ(sameAsLeft.CStr(), abc.CStr());
    EXPECT_EQ(abc.RefCount(), 2);

    String viaEmptyText = abc + "";
    EXPECT_EQ(viaEmptyText.CStr(), abc.CStr());
    EXPECT_EQ(abc.RefCount(), 3);

    // A null left side with empty text stays null rather than becoming "".
    String nullPlusEmpty = String() + "";
    EXPECT_EQ(nullPlusEmpty.CStr(), nullptr);

    // Sharing applies only when the right side is empty: an empty left side with "x" on the right
    // still gets its own buffer, with a count of 1.
    String right("x");
    String copied = String("") + right;
    EXPECT_STREQ(copied.CStr(), "x");
    EXPECT_NE(copied.CStr(), right.CStr());
    EXPECT_EQ(copied.RefCount(), 1);
}

TEST(String, ConcatenationBuildsNewText)
{
    struct Case
    {
        String made;
        const char* expected;
    };
    // An int on the right is written in decimal, up to the largest int; a C string works on either
    // side, and a null left side acts as empty text.
    const Case cases[] = {
        {String("\nLine: ") + 0, "\nLine: 0"},
        {String("\nLine: ") + 129, "\nLine: 129"},
        {String("max ") + 2147483647, "max 2147483647"},
        {"Could not load texture \"" + String("Data/a.png") + "\"", "Could not load texture \"Data/a.png\""},
        {String() + "x", "x"},
        {String("ab") + String("cd"), "abcd"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.made.CStr(), c.expected);
        EXPECT_EQ(c.made.Length(), static_cast<int>(std::string(c.expected).size()));
    }
}

// Deleting the original leaves the copy as sole owner with the text intact; assigning a string to
// itself through an alias must keep the count at 1 and the buffer alive; assigning another string
// drops the old buffer and shares the new one.
TEST(String, CopiesShareAndReleaseExactly)
{
    String* first = new String("shared");
    String copy = *first;
    EXPECT_EQ(copy.RefCount(), 2);
    delete first;
    EXPECT_EQ(copy.RefCount(), 1);
    EXPECT_STREQ(copy.CStr(), "shared");

    String& alias = copy;
    copy = alias;
    EXPECT_EQ(copy.RefCount(), 1);
    EXPECT_STREQ(copy.CStr(), "shared");

    String other("other");
    copy = other;
    EXPECT_EQ(other.RefCount(), 2);
}

// Capacity starts at 0, the first Add allocates 8, and each Add that finds the list full grows it
// by 8: the 9th add gives 16 and the 17th gives 24. Clear frees the storage, so capacity returns
// to 0 and the next Add allocates 8 again.
TEST(List, GrowsInStepsOfEight)
{
    Zemb::List<int> list;
    EXPECT_EQ(list.Capacity(), 0);
    const int expectedCapacity[] = {8, 8, 8, 8, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 16, 16, 24};
    for (int i = 0; i < 17; ++i)
    {
        list.Add(i * 10);
        EXPECT_EQ(list.Capacity(), expectedCapacity[i]) << "after add " << i + 1;
    }
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(list[i], i * 10);

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    list.Add(7);
    EXPECT_EQ(list.Capacity(), 8);
    EXPECT_EQ(list[0], 7);
}

// The index is checked against Count, not Capacity: with 3 items in room for 8, indices 3 and 7
// throw although storage exists there.
TEST(List, IndexIsBoundedByCountNotCapacity)
{
    Zemb::List<int> empty;
    EXPECT_EQ(ThrownMessage([&] { (void)empty[0]; }), "Index out of bounds");

    Zemb::List<int> list;
    for (int i = 0; i < 3; ++i)
        list.Add(i);
    EXPECT_EQ(list[2], 2);
    for (int index : {3, -1, 7, 8})
        EXPECT_EQ(ThrownMessage([&] { (void)list[index]; }), "Index out of bounds") << index;
    EXPECT_EQ(list.Count(), 3);

    try
    {
        (void)list[3];
        ADD_FAILURE() << "an index past the end must throw";
    }
    catch (const Zemb::Exception& exception)
    {
        EXPECT_STREQ(exception.GetFile().CStr(), "frameworks/zemb/include/Zemb/List.h");
    }
}

// kept is held by itself and by 10 list entries, 11 in all; the growth at the 9th add copies the
// items and releases the old storage's copies, so the count stays exact, and Clear brings it back
// to 1.
TEST(List, ClearReleasesStringsButNotPointees)
{
    String kept("kept");
    Zemb::List<String> strings;
    strings.Add(kept);
    strings.Add(String("only in list"));
    for (int i = 0; i < 9; ++i) // a growth copies the items: still one reference each
        strings.Add(kept);
    EXPECT_EQ(kept.RefCount(), 11);
    strings.Clear();
    EXPECT_EQ(kept.RefCount(), 1);
    EXPECT_STREQ(kept.CStr(), "kept");

    // A list of pointers leaves what they point to alone on Clear and on destruction, so effect
    // still reads 5.
    int effect = 5;
    {
        Zemb::List<int*> pointers;
        pointers.Add(&effect);
        pointers.Clear();
    }
    EXPECT_EQ(effect, 5);
}

// The exception shares its message and file buffers: constructing it adds one reference, each copy
// adds another, and the text survives deleting the caller's strings. Null strings stay null inside
// it.
TEST(Exception, SharesItsStringsAndOutlivesTheThrowersCopies)
{
    String* message = new String("boom");
    String* file = new String("src/Thing.cpp");
    Zemb::Exception original(*message, *file, 42);
    EXPECT_EQ(message->RefCount(), 2);
    {
        Zemb::Exception copy = original;
        EXPECT_EQ(message->RefCount(), 3);
        EXPECT_EQ(file->RefCount(), 3);
    }
    EXPECT_EQ(message->RefCount(), 2);
    delete message;
    delete file;
    EXPECT_STREQ(original.GetMessage().CStr(), "boom");
    EXPECT_STREQ(original.GetFile().CStr(), "src/Thing.cpp");
    EXPECT_EQ(original.GetLine(), 42);

    Zemb::Exception nulls{String(), String(), 0};
    EXPECT_EQ(nulls.GetMessage().CStr(), nullptr);
    EXPECT_EQ(nulls.GetFile().CStr(), nullptr);
}

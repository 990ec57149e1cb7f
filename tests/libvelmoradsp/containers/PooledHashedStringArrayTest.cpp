/*
 * Checks how PooledHashedStringArray splits OSC addresses and delimited text into tokens, then
 * checks editing, hashing, copying and comparing the resulting arrays. The texts helper turns an
 * array into std::strings so whole results can be compared.
 */
#include "containers/PooledHashedStringArray.h"

#include <gtest/gtest.h>

using kvx::PooledHashedStringArray;
using kvx::String;

namespace {

std::vector<std::string> texts(PooledHashedStringArray const& tokens)
{
    std::vector<std::string> result;
    for (unsigned long i = 0; i < tokens.Size(); ++i)
        result.push_back(tokens[i].GetText().ToStdString());
    return result;
}

using Texts = std::vector<std::string>;

} // namespace

TEST(PooledHashedStringArray, TokeniseOsc)
{
    // Repeated slashes give no empty token, a trailing slash gives a final empty token, an empty
    // address gives none, and text before the first slash is dropped.
    struct {
        char const* address;
        Texts expected;
    } const cases[] = {
        {"/source/1/xyz", {"source", "1", "xyz"}},
        {"/a//b", {"a", "b"}},
        {"/a/", {"a", ""}},
        {"/", {""}},
        {"", {}},
        {"x/y", {"y"}},
    };
    for (auto const& c : cases)
        EXPECT_EQ(texts(PooledHashedStringArray::TokeniseOsc(String(c.address))), c.expected) << c.address;
}

TEST(PooledHashedStringArray, SplitString)
{
    // Without keepEmpty, empty fields at the start or in the middle are skipped, but a trailing
    // empty field is kept. With keepEmpty every field is kept. Empty text gives no tokens.
    struct {
        char const* text;
        bool keepEmpty;
        Texts expected;
    } const cases[] = {
        {"1,3,5", false, {"1", "3", "5"}},
        {"1,,3", false, {"1", "3"}},
        {"1,3,", false, {"1", "3", ""}},
        {",a,,b,", false, {"a", "b", ""}},
        {"a,,b,", true, {"a", "", "b", ""}},
        {"", true, {}},
    };
    for (auto const& c : cases)
        EXPECT_EQ(texts(PooledHashedStringArray::SplitString(String(c.text), ',', c.keepEmpty)), c.expected) << c.text;
}

TEST(PooledHashedStringArray, EditsAndReads)
{
    auto tokens = PooledHashedStringArray::TokeniseOsc(String("/z"));
    // PushFront puts the other array's tokens before the existing ones, in their original order.
    tokens.PushFront(PooledHashedStringArray::TokeniseOsc(String("/x/y")));
    EXPECT_EQ(texts(tokens), (Texts{"x", "y", "z"}));
    EXPECT_EQ(tokens.GetLastElement().ToStdString(), "z");
    // Each token's hash equals ComputeHash of its text.
    EXPECT_EQ(tokens.GetHash(0), kvx::HashedString::ComputeHash("x"));

    // Index 5 is past the end of three tokens, so Remove returns false and the array is unchanged.
    EXPECT_FALSE(tokens.Remove(5));
    EXPECT_EQ(tokens.Size(), 3u);
    EXPECT_TRUE(tokens.Remove(1));
    EXPECT_EQ(texts(tokens), (Texts{"x", "z"}));

    PooledHashedStringArray const copy(tokens);
    EXPECT_EQ(copy, tokens);
    tokens.Clear();
    // Asking an empty array for its last element gives empty text.
    EXPECT_TRUE(tokens.GetLastElement().IsEmpty());
    EXPECT_NE(copy, tokens);
}

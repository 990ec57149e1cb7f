/*
 * Checks HashedString's FNV-1a 64-bit hash and how edits update it. Then it checks the
 * PooledHashedString interning pool: the first text stored under a hash wins, looking up an
 * unknown hash adds nothing, and entries keep their address as the pool grows.
 */
#include "containers/PooledHashedString.h"

#include <gtest/gtest.h>

#include <string>

using kvx::HashedString;
using kvx::PooledHashedString;
using kvx::String;

TEST(HashedString, Fnv1a64MatchesThePublishedVectors)
{
    // The empty text hashes to FNV-1a's offset basis.
    EXPECT_EQ(HashedString::ComputeHash(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(HashedString::ComputeHash("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(HashedString::ComputeHash("foobar"), 0x85944171f73967e8ull);
    // The explicit length of 2 includes the zero byte in the hash.
    EXPECT_EQ(HashedString::ComputeHash(std::string_view("\xff\x00", 2)), 0x0a99a607b6f60beaull);

    // A default HashedString has empty text and the same hash as "".
    HashedString const empty;
    EXPECT_TRUE(empty.GetText().IsEmpty());
    EXPECT_EQ(empty.GetHash(), 0xcbf29ce484222325ull);
}

TEST(HashedString, EditsRecomputeTheHashUpToTheFirstNul)
{
    HashedString text;
    text = String("bar");
    text.Prepend(String("foo"));
    EXPECT_EQ(text.GetText().ToStdString(), "foobar");
    EXPECT_EQ(text.GetHash(), 0x85944171f73967e8ull);
    // The text is built with its embedded NUL, but the hash covers only the bytes before it, which
    // matches ComputeHash("a").
    text = String::FromUTF8("a\0b", 3);
    EXPECT_EQ(text.GetHash(), HashedString::ComputeHash("a"));
}

TEST(PooledHashedString, FirstTextInternedUnderAHashStays)
{
    PooledHashedString pool;
    uint64_t const hash = HashedString::ComputeHash("source");
    pool.insert("source", hash);
    // Inserting the same text under the same hash again adds no second entry.
    pool.insert("source", hash);
    EXPECT_EQ(pool.GetNumEntries(), 1u);
    // A different text under an existing hash is ignored, and the pool keeps the first text.
    pool.insert("impostor", hash);
    EXPECT_EQ(pool[hash].GetText().ToStdString(), "source");
    EXPECT_EQ(pool.GetNumEntries(), 1u);
}

TEST(PooledHashedString, LookingUpAnUnknownHashDoesNotPoisonIt)
{
    PooledHashedString pool;
    uint64_t const hash = HashedString::ComputeHash("later");
    // An unknown hash reads as empty text without creating an entry, so a later insert under that
    // hash still stores its text.
    EXPECT_TRUE(pool[hash].GetText().IsEmpty());
    EXPECT_EQ(pool.GetNumEntries(), 0u);
    pool.insert("later", hash);
    EXPECT_EQ(pool[hash].GetText().ToStdString(), "later");
}

TEST(PooledHashedString, EntriesSurviveGrowthAtTheSameAddress)
{
    PooledHashedString pool;
    pool.insert("first", HashedString::ComputeHash("first"));
    // Keeps the address from before 20000 more inserts force the pool to grow, to check that it
    // does not move.
    HashedString const* first = &pool[HashedString::ComputeHash("first")];
    for (int i = 0; i < 20000; ++i) {
        std::string const token = "t" + std::to_string(i);
        pool.insert(token, HashedString::ComputeHash(token));
    }
    EXPECT_EQ(pool.GetNumEntries(), 20001u);
    EXPECT_EQ(&pool[HashedString::ComputeHash("first")], first);
    // Checks every 997th token, a sample spread across the whole range.
    for (int i = 0; i < 20000; i += 997) {
        std::string const token = "t" + std::to_string(i);
        EXPECT_EQ(pool[HashedString::ComputeHash(token)].GetText().ToStdString(), token);
    }
}

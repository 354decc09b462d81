// The window server's wire format: every record kind declared in records.h goes through the
// writer and the reader and comes back field for field, taking exactly the bytes its fields
// take. (The drawing of a scene by another process, remote_test.cpp, sends the kinds through
// the platform's own writers and the owner's executor.)
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/remote/records.h"

namespace remotetest {
namespace {

using namespace plat::remote;

template <class T>
struct IsBytes : std::false_type {};
template <class L>
struct IsBytes<Bytes<L>> : std::true_type {};

// Gives each field of `record` a value of its own: its bytes a pattern from `seed`, a Bytes
// field some bytes of `store` (kept alive by the caller).
template <class Record>
void Fill(Record* record, uint8_t seed, std::vector<std::vector<uint8_t>>* store) {
    std::apply(
        [&](auto... member) {
            auto one = [&](auto m) {
                auto& field = record->*m;
                using Field = std::remove_reference_t<decltype(field)>;
                ++seed;
                if constexpr (IsBytes<Field>::value) {
                    store->emplace_back(static_cast<size_t>(3 + seed % 5), seed);
                    field.data = store->back().data();
                    field.length = static_cast<decltype(field.length)>(store->back().size());
                } else {
                    auto* bytes = reinterpret_cast<uint8_t*>(&field);
                    for (size_t i = 0; i < sizeof field; ++i) bytes[i] = static_cast<uint8_t>(seed * 31 + i);
                }
            };
            (one(member), ...);
        },
        Record::Fields());
}

// The bytes the fields take on the wire.
template <class Record>
size_t FieldBytes(const Record& record) {
    size_t n = 0;
    std::apply(
        [&](auto... member) {
            auto one = [&](auto m) {
                const auto& field = record.*m;
                using Field = std::remove_cv_t<std::remove_reference_t<decltype(field)>>;
                if constexpr (IsBytes<Field>::value) n += sizeof field.length + field.length;
                else n += sizeof field;
            };
            (one(member), ...);
        },
        Record::Fields());
    return n;
}

// Whether every field of two records is the same (the bytes of a Bytes field, not where they lie).
template <class Record>
::testing::AssertionResult SameFields(const Record& a, const Record& b) {
    int index = 0, differing = -1;
    std::apply(
        [&](auto... member) {
            auto one = [&](auto m) {
                const auto& x = a.*m;
                const auto& y = b.*m;
                using Field = std::remove_cv_t<std::remove_reference_t<decltype(x)>>;
                bool same;
                if constexpr (IsBytes<Field>::value)
                    same = x.length == y.length && std::memcmp(x.data, y.data, x.length) == 0;
                else
                    same = std::memcmp(&x, &y, sizeof x) == 0;
                if (!same && differing < 0) differing = index;
                ++index;
            };
            (one(member), ...);
        },
        Record::Fields());
    if (differing < 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "field " << differing << " differs";
}

// Writes a record (with its code when it has one) and reads it back.
template <class Record, bool kHasCode>
void RoundTrip(uint8_t seed) {
    SCOPED_TRACE(typeid(Record).name());
    std::vector<std::vector<uint8_t>> store;
    Record sent;
    Fill(&sent, seed, &store);
    Writer w;
    if constexpr (kHasCode) Put(w, sent);
    else PutFields(w, sent);
    EXPECT_EQ(w.size(), FieldBytes(sent) + (kHasCode ? 1 : 0)) << "bytes on the wire";
    Reader r(w.bytes().data(), w.size());
    if constexpr (kHasCode) {
        uint8_t code = 0;
        ASSERT_TRUE(r.get(&code));
        EXPECT_EQ(code, Record::kCode);
    }
    Record got;
    ASSERT_TRUE(GetFields(r, &got));
    EXPECT_TRUE(r.atEnd());
    EXPECT_TRUE(SameFields(sent, got));
    // Cut short anywhere, the record is refused as a whole.
    for (size_t cut = kHasCode ? 1 : 0; cut < w.size(); ++cut) {
        Reader shortened(w.bytes().data(), cut);
        if constexpr (kHasCode) {
            uint8_t code;
            shortened.get(&code);
        }
        Record partial;
        EXPECT_FALSE(GetFields(shortened, &partial)) << "cut at " << cut;
    }
}

TEST(WireFormat, EveryRecordKindComesBackFieldForField) {
    uint8_t seed = 1;
    std::apply([&](auto... kind) { (RoundTrip<decltype(kind), true>(seed += 17), ...); }, OpKinds{});
    std::apply(
        [&](auto... kind) {
            (RoundTrip<decltype(kind), true>(seed += 17), ...);
            (RoundTrip<typename decltype(kind)::Reply, false>(seed += 17), ...);
        },
        CallKinds{});
    RoundTrip<GoneNotice, false>(seed += 17);
}

}  // namespace
}  // namespace remotetest

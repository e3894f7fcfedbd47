// The entry points the fuzzers and the mutation test drive with outside input: the level
// checker, the config reader, the script reader and the store's reading of a saved game.
// Each takes any bytes, must not crash, hang or throw, and checks what must hold of its
// answer; it returns what did not hold, or an empty string. The libFuzzer targets under
// fuzz/ abort on a non-empty answer; tests/fuzz/MutationTest.cpp runs the same entries on
// seeded mutations of the shipped files in the ordinary test suite.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzentry {

std::string Level(const std::uint8_t* data, std::size_t size);
std::string Config(const std::uint8_t* data, std::size_t size);
std::string Script(const std::uint8_t* data, std::size_t size);

// The first byte chooses how the rest is read: 0, as the bytes of a store file; any other,
// as rows written straight into a good store, each (key, type column, value) with the
// value's SQLite type free: [key length][key][type][value kind][value length][value]...
std::string StoreValues(const std::uint8_t* data, std::size_t size);

// Builds a StoreValues input of rows, for seeds and tests: kind 1 integer, 2 real, 3 text,
// 4 blob, 5 null.
struct Row {
    std::string key;
    std::uint8_t type = 0;
    std::uint8_t kind = 1;
    std::string value;
};
std::vector<std::uint8_t> StoreRows(const std::vector<Row>& rows);

}  // namespace fuzzentry

/*
 * Holds one node of a property-list tree in a variant whose alternatives include a list and a
 * dictionary of further nodes, so a whole nested structure is copied, compared and destroyed as
 * one value. The constructors pick the alternative, and the type tests and typed pointers read it
 * back without converting between types.
 */
#pragma once

#include "Color.h"

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// Declared ahead because List and Dictionary name Value, while Value's own storage holds both of
// them.
class Value;
using List = std::vector<Value>;
using Dictionary = std::map<std::string, Value>;

// One property-list value: what the user defaults store and what note records
// are made of. A default-constructed Value is "none".
class Value {
public:
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, List, Dictionary>;

    Value() = default;
    Value(bool v) : m_storage(v) { }
    // An exact match for plain int: without it Value(1) would be ambiguous between bool,
    // std::int64_t and double.
    Value(int v) : m_storage(std::int64_t(v)) { }
    Value(std::int64_t v) : m_storage(v) { }
    Value(double v) : m_storage(v) { }
    // Without this overload a string literal would become a bool, since that built-in pointer
    // conversion beats the one to std::string. The pointer must not be null.
    Value(const char* v) : m_storage(std::string(v)) { }
    Value(std::string v) : m_storage(std::move(v)) { }
    Value(Data v) : m_storage(std::move(v)) { }
    Value(List v) : m_storage(std::move(v)) { }
    Value(Dictionary v) : m_storage(std::move(v)) { }

    bool isNone() const { return std::holds_alternative<std::monostate>(m_storage); }
    bool isBool() const { return std::holds_alternative<bool>(m_storage); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(m_storage); }
    bool isReal() const { return std::holds_alternative<double>(m_storage); }
    bool isString() const { return std::holds_alternative<std::string>(m_storage); }
    bool isData() const { return std::holds_alternative<Data>(m_storage); }
    bool isList() const { return std::holds_alternative<List>(m_storage); }
    bool isDictionary() const { return std::holds_alternative<Dictionary>(m_storage); }

    // Typed access; the pointer is null when the value holds another type.
    const bool* asBool() const { return std::get_if<bool>(&m_storage); }
    // Numbers are not converted: Value(1).asReal() and Value(1.0).asInteger() are both null.
    const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&m_storage); }
    const double* asReal() const { return std::get_if<double>(&m_storage); }
    const std::string* asString() const { return std::get_if<std::string>(&m_storage); }
    const Data* asData() const { return std::get_if<Data>(&m_storage); }
    const List* asList() const { return std::get_if<List>(&m_storage); }
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&m_storage); }
    List* asList() { return std::get_if<List>(&m_storage); }
    Dictionary* asDictionary() { return std::get_if<Dictionary>(&m_storage); }

    const Storage& storage() const { return m_storage; }
    // The held type counts as well as the content, so Value(1) and Value(1.0) differ.
    friend bool operator==(const Value&, const Value&) = default;

private:
    Storage m_storage;
};

}

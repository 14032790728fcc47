// Reads a defaults file strictly, as the end-to-end tests need it: exit 1
// when it is not whole, readable JSON holding an object; otherwise prints the
// saved notes one a line ("<content>\t<color data>", "-" for a missing key)
// after a first line "records <n>", then "headColor <data>".

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <string>

namespace {

std::string dataOf(const nlohmann::json& value)
{
    if (value.is_object() && value.contains("data") && value["data"].is_string())
        return value["data"].get<std::string>();
    return "-";
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: zub_defaults_check FILE\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "missing: " << argv[1] << "\n";
        return 2;
    }
    nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        std::cerr << "unreadable: " << argv[1] << "\n";
        return 1;
    }
    const nlohmann::json& docs = root.contains("SavedDocuments") ? root["SavedDocuments"] : nlohmann::json::array();
    if (!docs.is_array()) {
        std::cerr << "SavedDocuments is not a list\n";
        return 1;
    }
    std::cout << "records " << docs.size() << "\n";
    for (const auto& record : docs) {
        std::string content = record.contains("content") && record["content"].is_string() ? record["content"].get<std::string>() : "-";
        std::string color = record.contains("color") ? dataOf(record["color"]) : "-";
        std::cout << content << "\t" << color << "\n";
    }
    std::cout << "headColor " << (root.contains("headColor") ? dataOf(root["headColor"]) : "-") << "\n";
    return 0;
}

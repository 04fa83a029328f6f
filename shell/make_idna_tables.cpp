// Writes the tables of shell/idna_tables.h as C++ source.
//
//   make_idna_tables OUTPUT IdnaMappingTable.txt UnicodeData.txt
//                    DerivedBidiClass.txt DerivedJoiningType.txt
//                    DerivedNormalizationProps.txt
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char32_t kCodePoints = 0x110000;

std::string trim(std::string_view text) {
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    std::size_t end = text.find_last_not_of(" \t");
    return std::string(text.substr(begin, end - begin + 1));
}

// The fields of one data line, without its comment; nothing for a comment
// or an empty line.
std::vector<std::string> fields(const std::string& line) {
    std::string data = line.substr(0, line.find('#'));
    if (trim(data).empty()) return {};
    std::vector<std::string> out;
    std::stringstream stream(data);
    std::string field;
    while (std::getline(stream, field, ';')) out.push_back(trim(field));
    return out;
}

std::pair<char32_t, char32_t> code_point_range(const std::string& text) {
    std::size_t dots = text.find("..");
    auto first = static_cast<char32_t>(std::stoul(text.substr(0, dots), nullptr, 16));
    auto last = dots == std::string::npos ? first : static_cast<char32_t>(std::stoul(text.substr(dots + 2), nullptr, 16));
    return {first, last};
}

std::vector<char32_t> code_points(const std::string& text) {
    std::vector<char32_t> out;
    std::stringstream stream(text);
    std::string item;
    while (stream >> item) out.push_back(static_cast<char32_t>(std::stoul(item, nullptr, 16)));
    return out;
}

void for_each_line(const char* path, const std::function<void(const std::string&)>& handle) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(std::string("cannot read ") + path);
    std::string line;
    while (std::getline(in, line)) handle(line);
}

enum Status { Valid, Ignored, Mapped, Disallowed };

struct Mapping {
    Status status = Disallowed;
    std::vector<char32_t> text;
    bool operator==(const Mapping&) const = default;
};

struct Properties {
    int bidi = 0;
    int joining = 0;
    int combining_class = 0;
    bool mark = false;
    bool operator==(const Properties&) const = default;
};

int bidi_index(const std::string& name) {
    static const std::map<std::string, int> kNames = {
        {"L", 0},  {"Left_To_Right", 0},        {"R", 1},  {"Right_To_Left", 1},       {"AL", 2},
        {"Arabic_Letter", 2},                   {"AN", 3}, {"Arabic_Number", 3},       {"EN", 4},
        {"European_Number", 4},                 {"ES", 5}, {"European_Separator", 5},  {"CS", 6},
        {"Common_Separator", 6},                {"ET", 7}, {"European_Terminator", 7}, {"ON", 8},
        {"Other_Neutral", 8},                   {"BN", 9}, {"Boundary_Neutral", 9},    {"NSM", 10},
        {"Nonspacing_Mark", 10},
    };
    auto found = kNames.find(name);
    return found == kNames.end() ? 11 : found->second;
}

int joining_index(const std::string& name) {
    static const std::map<std::string, int> kNames = {{"U", 0}, {"L", 1}, {"R", 2}, {"D", 3}, {"T", 4}, {"C", 5}};
    auto found = kNames.find(name);
    return found == kNames.end() ? 0 : found->second;
}

std::string hex(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", static_cast<unsigned>(c));
    return buffer;
}

void write_text(std::ostream& out, const char* name, const std::vector<char32_t>& text) {
    out << "constexpr char32_t k" << name << "[] = {";
    for (std::size_t i = 0; i < text.size(); ++i) out << (i % 12 == 0 ? "\n    " : " ") << hex(text[i]) << ',';
    if (text.empty()) out << "0";
    out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::cerr << "usage: make_idna_tables OUTPUT IdnaMappingTable.txt UnicodeData.txt DerivedBidiClass.txt "
                     "DerivedJoiningType.txt DerivedNormalizationProps.txt\n";
        return 2;
    }
    try {
        std::vector<Mapping> mapping(kCodePoints);
        for_each_line(argv[2], [&](const std::string& line) {
            std::vector<std::string> f = fields(line);
            if (f.size() < 2) return;
            auto [first, last] = code_point_range(f[0]);
            Mapping m;
            const std::string& status = f[1];
            if (status == "valid" || status == "deviation" || status == "disallowed_STD3_valid") {
                m.status = Valid;
            } else if (status == "ignored") {
                m.status = Ignored;
            } else if (status == "mapped" || status == "disallowed_STD3_mapped") {
                m.status = Mapped;
                m.text = code_points(f.at(2));
            } else if (status == "disallowed") {
                m.status = Disallowed;
            } else {
                throw std::runtime_error("unknown status " + status);
            }
            for (char32_t c = first; c <= last; ++c) mapping[c] = m;
        });

        std::vector<Properties> properties(kCodePoints);
        std::map<char32_t, std::vector<char32_t>> canonical;
        auto set_range = [&](char32_t first, char32_t last, auto&& set) {
            for (char32_t c = first; c <= last; ++c) set(properties[c]);
        };
        for_each_line(argv[3], [&](const std::string& line) {
            std::vector<std::string> f = fields(line);
            if (f.size() < 6) return;
            char32_t c = code_point_range(f[0]).first;
            properties[c].combining_class = std::stoi(f[3]);
            properties[c].mark = f[2].starts_with('M');
            if (!f[5].empty() && f[5][0] != '<') canonical[c] = code_points(f[5]);
        });
        for_each_line(argv[4], [&](const std::string& line) {
            if (line.starts_with("# @missing:")) {
                std::vector<std::string> f = fields(line.substr(11));
                auto [first, last] = code_point_range(f.at(0));
                int bidi = bidi_index(f.at(1));
                set_range(first, last, [&](Properties& p) { p.bidi = bidi; });
                return;
            }
            std::vector<std::string> f = fields(line);
            if (f.size() < 2) return;
            auto [first, last] = code_point_range(f[0]);
            int bidi = bidi_index(f[1]);
            set_range(first, last, [&](Properties& p) { p.bidi = bidi; });
        });
        for_each_line(argv[5], [&](const std::string& line) {
            std::vector<std::string> f = fields(line);
            if (f.size() < 2) return;
            auto [first, last] = code_point_range(f[0]);
            int joining = joining_index(f[1]);
            set_range(first, last, [&](Properties& p) { p.joining = joining; });
        });
        std::vector<bool> excluded(kCodePoints);
        for_each_line(argv[6], [&](const std::string& line) {
            std::vector<std::string> f = fields(line);
            if (f.size() < 2 || f[1] != "Full_Composition_Exclusion") return;
            auto [first, last] = code_point_range(f[0]);
            for (char32_t c = first; c <= last; ++c) excluded[c] = true;
        });

        std::ofstream out(argv[1]);
        out << "// Written by make_idna_tables from the Unicode data files; do not edit.\n"
               "#include \"shell/idna_tables.h\"\n\n"
               "namespace shell::idna_tables {\nnamespace {\n\n";

        // Mapping: runs of equal entries.
        std::vector<char32_t> mapping_text;
        out << "constexpr MappingRange kMappingRanges[] = {\n";
        for (char32_t c = 0; c < kCodePoints; ++c) {
            if (c > 0 && mapping[c] == mapping[c - 1]) continue;
            const Mapping& m = mapping[c];
            static const char* kStatus[] = {"Valid", "Ignored", "Mapped", "Disallowed"};
            out << "    {" << hex(c) << ", Status::" << kStatus[m.status] << ", " << m.text.size() << ", "
                << mapping_text.size() << "},\n";
            mapping_text.insert(mapping_text.end(), m.text.begin(), m.text.end());
        }
        out << "};\n";
        write_text(out, "MappingText", mapping_text);

        out << "constexpr PropertyRange kPropertyRanges[] = {\n";
        static const char* kBidi[] = {"L", "R", "AL", "AN", "EN", "ES", "CS", "ET", "ON", "BN", "NSM", "Other"};
        static const char* kJoining[] = {"U", "L", "R", "D", "T", "C"};
        for (char32_t c = 0; c < kCodePoints; ++c) {
            if (c > 0 && properties[c] == properties[c - 1]) continue;
            const Properties& p = properties[c];
            out << "    {" << hex(c) << ", BidiClass::" << kBidi[p.bidi] << ", JoiningType::" << kJoining[p.joining]
                << ", " << p.combining_class << ", " << (p.mark ? "true" : "false") << "},\n";
        }
        out << "};\n";

        // Decompositions, applied to the end; compositions of the pairs that
        // are not excluded.
        std::function<void(char32_t, std::vector<char32_t>&)> decompose = [&](char32_t c,
                                                                             std::vector<char32_t>& into) {
            auto found = canonical.find(c);
            if (found == canonical.end()) {
                into.push_back(c);
                return;
            }
            for (char32_t part : found->second) decompose(part, into);
        };
        std::vector<char32_t> decomposition_text;
        out << "constexpr Decomposition kDecompositions[] = {\n";
        for (const auto& [c, parts] : canonical) {
            std::vector<char32_t> full;
            decompose(c, full);
            out << "    {" << hex(c) << ", " << full.size() << ", " << decomposition_text.size() << "},\n";
            decomposition_text.insert(decomposition_text.end(), full.begin(), full.end());
        }
        out << "};\n";
        write_text(out, "DecompositionText", decomposition_text);

        struct Pair {
            char32_t first, second, composite;
        };
        std::vector<Pair> pairs;
        for (const auto& [c, parts] : canonical) {
            if (parts.size() == 2 && !excluded[c]) pairs.push_back({parts[0], parts[1], c});
        }
        std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
            return a.first != b.first ? a.first < b.first : a.second < b.second;
        });
        out << "constexpr Composition kCompositions[] = {\n";
        for (const Pair& p : pairs) out << "    {" << hex(p.first) << ", " << hex(p.second) << ", " << hex(p.composite) << "},\n";
        out << "};\n\n}  // namespace\n\n"
               "std::span<const MappingRange> mapping_ranges() { return kMappingRanges; }\n"
               "std::span<const char32_t> mapping_text() { return kMappingText; }\n"
               "std::span<const PropertyRange> property_ranges() { return kPropertyRanges; }\n"
               "std::span<const Decomposition> decompositions() { return kDecompositions; }\n"
               "std::span<const char32_t> decomposition_text() { return kDecompositionText; }\n"
               "std::span<const Composition> compositions() { return kCompositions; }\n\n"
               "}  // namespace shell::idna_tables\n";
        if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    } catch (const std::exception& error) {
        std::cerr << "make_idna_tables: " << error.what() << '\n';
        return 1;
    }
    return 0;
}

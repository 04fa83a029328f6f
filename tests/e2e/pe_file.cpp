/*
 * Reads a PE32+ executable into a PeFile. read_pe_file loads the whole file into a Reader, checks
 * the MZ and PE signatures and the PE32+ magic, copies header fields, and builds the section list.
 * Image turns relative virtual addresses into file offsets through those sections, and
 * read_imports and read_resource_table follow the import and resource directories through it.
 * Every read is bounds-checked, and any bad offset throws std::runtime_error through malformed.
 * Image keeps a reference to the Reader, so the Reader must outlive it.
 */
#include "tests/e2e/pe_file.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pe {
namespace {

[[noreturn]] void malformed(const std::string& what) { throw std::runtime_error("malformed PE file: " + what); }

class Reader {
public:
    explicit Reader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    // Little-endian: byte i is shifted left 8*i bits, so the bytes 4D 5A read as a uint16_t give
    // 0x5A4D.
    template <class T>
    T at(std::uint64_t offset) const {
        if (offset + sizeof(T) > bytes_.size()) malformed("read past the end at " + std::to_string(offset));
        T value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(bytes_[offset + i]) << (8 * i));
        return value;
    }
    std::vector<std::uint8_t> span(std::uint64_t offset, std::uint64_t size) const {
        if (offset + size > bytes_.size()) malformed("block past the end");
        return {bytes_.begin() + static_cast<std::ptrdiff_t>(offset),
                bytes_.begin() + static_cast<std::ptrdiff_t>(offset + size)};
    }
    // Collects bytes up to the first zero; a string with no zero before the end of the file throws
    // through at.
    std::string text(std::uint64_t offset) const {
        std::string out;
        while (char c = static_cast<char>(at<std::uint8_t>(offset + out.size()))) out += c;
        return out;
    }

private:
    std::vector<std::uint8_t> bytes_;
};

struct Section {
    std::uint32_t virtual_address;
    std::uint32_t virtual_size;
    std::uint32_t raw_offset;
    std::uint32_t raw_size;
};

class Image {
public:
    Image(const Reader& file, std::vector<Section> sections) : file_(file), sections_(std::move(sections)) {}

    // A section's extent is the larger of its virtual and raw sizes, and the first section that
    // holds the address wins. For a section at 0x1000 with raw offset 0x400, address 0x1010 maps
    // to file offset 0x410.
    std::uint64_t offset_of(std::uint32_t rva) const {
        for (const Section& s : sections_) {
            std::uint32_t extent = std::max(s.virtual_size, s.raw_size);
            if (rva >= s.virtual_address && rva < s.virtual_address + extent) {
                return std::uint64_t{s.raw_offset} + (rva - s.virtual_address);
            }
        }
        malformed("address " + std::to_string(rva) + " is in no section");
    }
    template <class T>
    T at(std::uint32_t rva) const {
        return file_.at<T>(offset_of(rva));
    }
    std::string text(std::uint32_t rva) const { return file_.text(offset_of(rva)); }

private:
    const Reader& file_;
    std::vector<Section> sections_;
};

std::vector<Import> read_imports(const Image& image, std::uint32_t directory) {
    std::vector<Import> imports;
    // Import descriptors are 20 bytes each, and the list ends at the first one whose lookup, name
    // and thunk fields are all zero.
    for (std::uint32_t entry = directory;; entry += 20) {
        std::uint32_t lookup = image.at<std::uint32_t>(entry);
        std::uint32_t name = image.at<std::uint32_t>(entry + 12);
        std::uint32_t thunks = image.at<std::uint32_t>(entry + 16);
        if (lookup == 0 && name == 0 && thunks == 0) break;
        Import import{image.text(name), {}};
        // Walks the lookup table, or the address table when there is none, in 8-byte PE32+ entries
        // up to a zero entry. A set top bit marks an ordinal in the low 16 bits. Otherwise the
        // value is the address of a hint/name entry, and the name starts after its 2-byte hint.
        for (std::uint32_t thunk = lookup != 0 ? lookup : thunks;; thunk += 8) {
            std::uint64_t value = image.at<std::uint64_t>(thunk);
            if (value == 0) break;
            if (value & (std::uint64_t{1} << 63)) {
                import.functions.push_back("#" + std::to_string(value & 0xFFFF));
            } else {
                import.functions.push_back(image.text(static_cast<std::uint32_t>(value) + 2));
            }
        }
        imports.push_back(std::move(import));
    }
    return imports;
}

// Walks the three levels (type, id, language) below the table at `table`.
void read_resource_table(const Image& image, const Reader& file, std::uint32_t root, std::uint32_t table,
                         int level, std::uint32_t path[3], PeFile& out) {
    // Table and leaf offsets are relative to the resource directory's start `root`. The count of
    // numbered entries is at +14, and the 8-byte entries begin at +16.
    const std::uint32_t at = root + table;
    ResourceTable header{image.at<std::uint32_t>(at), image.at<std::uint32_t>(at + 4),
                         image.at<std::uint16_t>(at + 8), image.at<std::uint16_t>(at + 10),
                         image.at<std::uint16_t>(at + 12)};
    out.resource_tables.push_back(header);
    const std::uint16_t count = static_cast<std::uint16_t>(header.named_entries + image.at<std::uint16_t>(at + 14));
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint32_t entry = at + 16 + 8u * i;
        const std::uint32_t name = image.at<std::uint32_t>(entry);
        const std::uint32_t target = image.at<std::uint32_t>(entry + 4);
        if (name & 0x80000000u) continue;  // a named entry: counted in its table's header
        // path keeps the number chosen at each level, so a leaf carries its type, id and language.
        path[level] = name;
        const bool is_table = (target & 0x80000000u) != 0;
        if (is_table) {
            if (level == 2) malformed("resource tree deeper than three levels");
            read_resource_table(image, file, root, target & 0x7FFFFFFFu, level + 1, path, out);
            continue;
        }
        if (level != 2) malformed("resource data above the language level");
        // A data entry holds the data's address at +0, its size at +4 and its code page at +8. The
        // address is virtual, so it goes through offset_of before the bytes are copied.
        const std::uint32_t leaf = root + target;
        const std::uint32_t data = image.at<std::uint32_t>(leaf);
        const std::uint32_t size = image.at<std::uint32_t>(leaf + 4);
        out.resources.push_back(
            Resource{path[0], path[1], path[2], image.at<std::uint32_t>(leaf + 8), file.span(image.offset_of(data), size)});
    }
}

}  // namespace

PeFile read_pe_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) malformed("cannot open " + path.string());
    Reader file(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));

    if (file.at<std::uint16_t>(0) != 0x5A4D) malformed("no MZ signature");
    // Offset 0x3C holds the PE header's file offset. The COFF header follows its 4-byte signature,
    // and the optional header follows 20 bytes later.
    const std::uint32_t pe_header = file.at<std::uint32_t>(0x3C);
    if (file.at<std::uint32_t>(pe_header) != 0x00004550) malformed("no PE signature");
    const std::uint32_t coff = pe_header + 4;
    PeFile out;
    out.machine = file.at<std::uint16_t>(coff);
    const std::uint16_t section_count = file.at<std::uint16_t>(coff + 2);
    out.time_date_stamp = file.at<std::uint32_t>(coff + 4);
    const std::uint16_t optional_size = file.at<std::uint16_t>(coff + 16);

    const std::uint32_t optional = coff + 20;
    out.optional_magic = file.at<std::uint16_t>(optional);
    if (out.optional_magic != 0x20B) malformed("not a PE32+ image");
    out.major_image_version = file.at<std::uint16_t>(optional + 44);
    out.minor_image_version = file.at<std::uint16_t>(optional + 46);
    out.subsystem = file.at<std::uint16_t>(optional + 68);
    out.stack_reserve = file.at<std::uint64_t>(optional + 72);
    out.stack_commit = file.at<std::uint64_t>(optional + 80);
    const std::uint32_t directory_count = file.at<std::uint32_t>(optional + 108);
    // Gives the address of data directory `index`, or 0 when the header declares fewer
    // directories. Index 1 is imports and 2 is resources, and a zero address skips that part.
    auto directory = [&](std::uint32_t index) -> std::uint32_t {
        return index < directory_count ? file.at<std::uint32_t>(optional + 112 + 8 * index) : 0;
    };

    std::vector<Section> sections;
    // The section table follows the optional header at its declared size, in 40-byte entries. Each
    // entry holds the virtual size at +8, the address at +12, the raw size at +16 and the raw
    // offset at +20.
    const std::uint32_t section_table = optional + optional_size;
    for (std::uint16_t i = 0; i < section_count; ++i) {
        const std::uint32_t s = section_table + 40u * i;
        sections.push_back(Section{file.at<std::uint32_t>(s + 12), file.at<std::uint32_t>(s + 8),
                                   file.at<std::uint32_t>(s + 20), file.at<std::uint32_t>(s + 16)});
    }
    Image image(file, std::move(sections));

    if (std::uint32_t imports = directory(1)) out.imports = read_imports(image, imports);
    if (std::uint32_t resources = directory(2)) {
        std::uint32_t path_ids[3] = {0, 0, 0};
        read_resource_table(image, file, resources, 0, 0, path_ids, out);
    }
    return out;
}

}  // namespace pe

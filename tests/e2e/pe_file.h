// A PE32+ executable read back from its bytes: the header fields, the
// imports and the resource tree, as the system's loader sees them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pe {

struct Import {
    std::string library;
    std::vector<std::string> functions;  // by name; "#<n>" for an ordinal
};

// One directory table of the resource tree, its header as stored.
struct ResourceTable {
    std::uint32_t characteristics;
    std::uint32_t time_date_stamp;
    std::uint16_t major_version;
    std::uint16_t minor_version;
    std::uint16_t named_entries;
};

// A leaf of the resource tree: type, id and language are numbered entries.
struct Resource {
    std::uint32_t type;
    std::uint32_t id;
    std::uint32_t language;
    std::uint32_t code_page;
    std::vector<std::uint8_t> bytes;
};

struct PeFile {
    std::uint16_t machine = 0;
    std::uint32_t time_date_stamp = 0;
    std::uint16_t optional_magic = 0;
    std::uint16_t major_image_version = 0;
    std::uint16_t minor_image_version = 0;
    std::uint16_t subsystem = 0;
    std::uint64_t stack_reserve = 0;
    std::uint64_t stack_commit = 0;
    std::vector<Import> imports;
    std::vector<ResourceTable> resource_tables;
    std::vector<Resource> resources;
};

// Throws std::runtime_error when the file is not a well-formed PE32+ image.
PeFile read_pe_file(const std::filesystem::path& path);

}  // namespace pe

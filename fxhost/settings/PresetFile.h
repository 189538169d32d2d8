// Program (.fxp) and bank (.fxb) files as records, and the bytes they are
// stored in: big-endian, four-character codes first character first.
// Files come from anywhere: reading checks every size against the bytes
// that are really there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// What is wrong with a file's bytes; the reader of the file names it.
class PresetFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ProgramRecord {
    int32_t pluginId = 0;
    int32_t pluginVersion = 0;
    int32_t numParams = 0;  // the parameter list's length, or the plug-in's count beside a chunk
    std::string name;       // at most 28 bytes
    bool isChunk = false;
    std::vector<float> params;
    std::vector<uint8_t> chunk;
};

struct BankRecord {
    int32_t version = 2;  // 2 records the current program, 1 does not
    int32_t pluginId = 0;
    int32_t pluginVersion = 0;
    int32_t numPrograms = 0;
    int32_t currentProgram = 0;  // version 2 only
    bool isChunk = false;
    std::vector<ProgramRecord> programs;  // numPrograms of them, where there is no bank chunk
    std::vector<uint8_t> chunk;
};

struct PresetFile {
    bool isBank = false;
    ProgramRecord program;
    BankRecord bank;
};

constexpr size_t kProgramNameBytes = 28;
constexpr size_t kBankHeaderBytes = 156;

// Throws PresetFormatError for anything but a whole, well-formed file.
PresetFile parsePreset(const uint8_t* data, size_t size);

std::vector<uint8_t> programBytes(const ProgramRecord& program);
std::vector<uint8_t> bankBytes(const BankRecord& bank);

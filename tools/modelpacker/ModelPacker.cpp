// Turns the three detection networks into the resources the portrait program carries, and
// writes the header with their digests that the program checks them against:
//
//   qv_model_packer FACE_DETECTOR.onnx FACE_FEATURES.onnx PERSON_DETECTOR.onnx OUTDIR
//
// writes OUTDIR/face_detector.bin, face_features.bin, person_detector.bin and
// ModelDigests.h. Run by the build, so the stored resources always match the program's
// restoring steps. Exits non-zero, writing nothing further, on any failure.

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engines/detection/ModelCoding.h"

namespace {

namespace fs = std::filesystem;
using qv::cvmodel::kModelHeadLength;

bool ReadFile(const fs::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof();
}

// Writes beside the target and renames, so a failed run leaves no half file for the build.
bool WriteFile(const fs::path& path, const void* data, size_t size) {
    const fs::path temporary = path.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out.good()) {
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    return !error;
}

bool EncipherHead(std::vector<uint8_t>& bytes) {
    if (bytes.size() < kModelHeadLength) {
        return false;
    }
    const std::vector<uint8_t> head = qv::cvmodel::DecodeModelHead(bytes.data(), kModelHeadLength);
    std::copy(head.begin(), head.end(), bytes.begin());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s FACE_DETECTOR FACE_FEATURES PERSON_DETECTOR OUTDIR\n",
                     argv[0]);
        return 2;
    }
    struct Model {
        const char* source;
        const char* stored;
        const char* digestName;
        bool person;
    };
    const Model models[] = {
        {argv[1], "face_detector.bin", "kFaceDetectorDigest", false},
        {argv[2], "face_features.bin", "kFaceFeaturesDigest", false},
        {argv[3], "person_detector.bin", "kPersonDetectorDigest", true},
    };
    const fs::path outDir = argv[4];
    std::error_code error;
    fs::create_directories(outDir, error);

    std::string header =
        "// Written by qv_model_packer: the FNV-1a digests of the stored detection models.\n"
        "#pragma once\n\n#include <cstdint>\n\nnamespace qv::cvmodel {\n\n";
    for (const Model& model : models) {
        std::vector<uint8_t> bytes;
        if (!ReadFile(model.source, bytes) || bytes.empty()) {
            std::fprintf(stderr, "qv_model_packer: cannot read %s\n", model.source);
            return 1;
        }
        const bool stored =
            model.person ? qv::cvmodel::ScramblePersonModel(bytes, qv::cvmodel::kPersonBlockTable,
                                                            qv::cvmodel::kPersonTrailer)
                         : EncipherHead(bytes);
        if (!stored) {
            std::fprintf(stderr,
                         "qv_model_packer: %s does not fit the program's storing steps (too "
                         "short, or the person network does not end in the program's trailer)\n",
                         model.source);
            return 1;
        }
        if (!WriteFile(outDir / model.stored, bytes.data(), bytes.size())) {
            std::fprintf(stderr, "qv_model_packer: cannot write %s\n",
                         (outDir / model.stored).c_str());
            return 1;
        }
        char line[128];
        std::snprintf(line, sizeof line, "inline constexpr uint64_t %s = 0x%016" PRIX64 "ull;\n",
                      model.digestName, qv::cvmodel::Fnv1a64(bytes));
        header += line;
    }
    header += "\n}  // namespace qv::cvmodel\n";
    if (!WriteFile(outDir / "ModelDigests.h", header.data(), header.size())) {
        std::fprintf(stderr, "qv_model_packer: cannot write the digests\n");
        return 1;
    }
    return 0;
}

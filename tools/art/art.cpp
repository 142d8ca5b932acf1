/*
 * Paints each picture in memory, encodes it as a BMP and pairs the bytes with a file name, then
 * saves the list to disk. writeArt gets the list from paintAllArt and passes each entry to
 * writeGeneratedFile, so painting is finished before the first file is written.
 */
#include "art/art.h"

#include <filesystem>
#include <string>

#include "art/pictures.h"
#include "scenes/select_scene.h"
#include "write_file.h"

namespace {

void addPicture(std::vector<ArtFile>& files, const std::string& name, const Image& image,
                bool keyed) {
    files.push_back({name, encodeBmp(image, keyed)});
}

} // namespace

std::vector<ArtFile> paintAllArt() {
    std::vector<ArtFile> files;
    // The three full-screen pictures are the only ones encoded with keyed false.
    addPicture(files, "back.bmp", paintSpace(), false);
    addPicture(files, "select.bmp", paintSelectScreen(), false);
    addPicture(files, "result.bmp", paintResultScreen(), false);

    addPicture(files, "player.bmp", paintShip(), true);
    addPicture(files, "count.bmp", paintLifeIcon(), true);
    addPicture(files, "shot.bmp", paintShot(), true);
    addPicture(files, "crash.bmp", paintDebris(), true);
    addPicture(files, "sball.bmp", paintBall(), true);

    addPicture(files, "ready.bmp", paintBanner(Banner::Ready), true);
    addPicture(files, "go.bmp", paintBanner(Banner::Go), true);
    addPicture(files, "over.bmp", paintBanner(Banner::Over), true);
    addPicture(files, "clear.bmp", paintBanner(Banner::Clear), true);
    addPicture(files, "press.bmp", paintPrompt(), true);
    addPicture(files, "combo.bmp", paintComboLabel(), true);
    addPicture(files, "sec.bmp", paintSecondsLabel(), true);

    addPicture(files, "score.bmp", paintDigitStrip(16, 16), true);
    // The same constants size the best-score slots painted into select.bmp, so changing them
    // alters both pictures.
    addPicture(files, "snum.bmp", paintDigitStrip(ScoreGlyphWidth, ScoreGlyphHeight), true);
    // The slots in result.bmp are laid out for this size: ten figures take 200 pixels, from x 410
    // to 610.
    addPicture(files, "rnum.bmp", paintDigitStrip(20, 40), true);

    // The rings that have pictures of their own; the name is type + 1, then the size.
    struct RingFile {
        int type;
        int size;
    };
    const RingFile rings[] = {{0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 3}, {1, 4}, {1, 5},
                              {2, 2}, {2, 3}, {2, 4}, {2, 5}, {3, 2}, {3, 3}, {3, 4},
                              {3, 5}, {4, 3}, {4, 4}, {4, 5}, {5, 1}};
    for (const RingFile& r : rings) {
        // {0, 2} gives ring12.bmp and {5, 1} gives ring61.bmp. With no separator, both numbers
        // must stay single digits: {0, 12} and {10, 2} would both give ring112.bmp.
        const std::string name =
            "ring" + std::to_string(r.type + 1) + std::to_string(r.size) + ".bmp";
        addPicture(files, name, paintRing(r.type, r.size), true);
    }
    return files;
}

bool writeArt(const std::string& directory, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    // create_directories also returns false when the directory already exists, so ec decides, not
    // the result.
    if (ec) {
        error = "cannot create " + directory + ": " + ec.message();
        return false;
    }
    for (const ArtFile& file : paintAllArt()) {
        const std::filesystem::path path = std::filesystem::path(directory) / file.name;
        if (!writeGeneratedFile(path, file.bytes.data(), file.bytes.size())) {
            error = "cannot write " + path.string();
            // Files written before the failure stay on disk.
            return false;
        }
    }
    return true;
}

// A castle zip read, unpacked and held in memory as the castle's folder.
#include "game/zip_castle.h"

#include <span>
#include <utility>

#include "files/files.h"
#include "game/castle_zip.h"
#include "game/program_dir.h"

namespace brask {

std::string holdCastleZip(const std::string& path) {
    castlezip::Unpacked castle;
    {
        std::string zip;
        switch (files::readWholeFile(path, castlezip::maxZipBytes, zip)) {
            case files::ReadResult::ok:
                break;
            case files::ReadResult::cannotOpen:
                return "This zip cannot be opened.";
            case files::ReadResult::tooLarge:
                return castlezip::zipTooLargeMessage();
        }
        castle = castlezip::unpackCastleZip(
            std::span(reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()));
    }  // the zip's own bytes go before the game loads anything
    if (!castle.ok) return castle.error;
    files::holdInMemory(path, std::move(castle.files));
    chooseCastleDir(path);
    return {};
}

}  // namespace brask

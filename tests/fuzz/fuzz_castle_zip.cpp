// libFuzzer entry for the castle zip reader: any bytes in, a plan or a refusal out. Besides reading
// nothing outside the input, a plan must keep the promises the page relies on: every entry's data
// lies inside the zip, every name is a castle file's (so it stays inside /castle), no name twice,
// and the sizes keep to the limits. Unpacking (the desktop's) keeps to the plan, and every message
// is one line.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <string>

#include "game/castle_zip.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace zip = brask::castlezip;
    const zip::Plan plan = zip::readCastleZip(std::span<const std::uint8_t>(data, size));
    require(plan.ok == plan.error.empty());
    require(plan.ok || plan.entries.empty());
    std::set<std::string> names;
    std::uint64_t total = 0;
    for (const zip::Entry& e : plan.entries) {
        require(e.dataOffset <= size && e.packedBytes <= size - e.dataOffset);
        const std::uint64_t limit = zip::castleFileLimit(e.name);
        require(limit != 0 && e.bytes <= limit);
        require(e.name.front() != '/' && e.name.find('\\') == std::string::npos);
        require(e.name.find("/../") == std::string::npos && e.name.rfind("../", 0) != 0 &&
                (e.name.size() < 3 || e.name.substr(e.name.size() - 3) != "/.."));
        require(names.insert(e.name).second);
        require(e.method != zip::Method::stored || e.packedBytes == e.bytes);
        total += e.bytes;
    }
    require(total <= zip::maxTotalBytes);

    // Unpacked, the castle holds the planned files and each at exactly its planned size; or the
    // zip is refused as a whole.
    const zip::Unpacked castle = zip::unpackCastleZip(std::span<const std::uint8_t>(data, size));
    require(castle.ok == castle.error.empty() && (castle.ok || castle.files.empty()));
    require(!castle.ok || plan.ok);
    if (castle.ok) {
        require(castle.files.size() == plan.entries.size());
        for (const zip::Entry& e : plan.entries) require(castle.files.at(e.name).size() == e.bytes);
    }
    for (const std::string& error : {plan.error, castle.error}) require(error.find('\n') == std::string::npos);
    return 0;
}

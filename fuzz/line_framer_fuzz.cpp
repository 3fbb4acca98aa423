// Feeds arbitrary bytes, in arbitrary chunks, to LineFramer and checks that it yields the
// lines and the status of a naive reference that splits the same bytes in one go (see
// line_framer_model.h); any difference aborts.

#include "line_framer_model.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    using namespace zentile::link::model;
    const Case c = caseFrom(data, size);
    const std::optional<Framed> framed = framerFrame(c.bytes, c.cuts, c.maxLineBytes);
    if (!framed) {
        std::fprintf(stderr, "line_framer_fuzz: an error did not last\n");
        std::abort();
    }
    if (!(*framed == referenceFrame(c.bytes, c.maxLineBytes))) {
        std::fprintf(stderr, "line_framer_fuzz: the framer and the reference differ\n");
        std::abort();
    }
    return 0;
}

#pragma once

// What a request makes, apart from where it goes: the refusal in the front end's words, the
// shape around the centre, the gap kept from other spheres, and the lines in memory. The
// command line streams its lines through these; the map window's panel takes them whole, so
// that both make the same bytes of the same choices and seed.

#include "talvane/map_model.h"
#include "talvane/request.h"
#include "talvane/shape.h"

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace talvane {

// The most spheres a request may ask for.
double countLimitOf(const CheckedRequest& o);

// Why a request is refused, in the front end's words, without a line break.
std::string refusalText(const CheckedRequest& o, const Refusal& refusal, FrontEnd words);

// The warnings of texts that are written as given but that the game may not read as meant.
std::vector<std::string> oddTextWarnings(const RequestValues& inputs, FrontEnd words);

// The request planned: what the lines are made of, or why there are none.
std::variant<GenerationRequest, std::string> planOf(const CheckedRequest& o, FrontEnd words);

// The shape of the request around its centre (none for a band), or why there is none.
std::variant<std::optional<Shape>, std::string> shapeOf(const CheckedRequest& o,
                                                        const GenerationRequest& request);

// The lines of a request, made in memory, and where each sphere landed.
struct GeneratedLines {
    std::string text;
    std::vector<SpherePosition> at;
    double radius = 0;
    std::optional<Shape> shape;
};

// The lines the command line writes for this request as planned, drawn from `random` (seeded
// from o.seed by the caller), with the gap kept clear of `map`: the spheres of the file added
// to, as they were read. The files kept clear of and every output are left to the caller. Or the
// refusal, in the front end's words.
std::variant<GeneratedLines, std::string> generateLines(const CheckedRequest& o,
                                                        const GenerationRequest& planned,
                                                        std::span<const MapSphere> map,
                                                        RandomSource& random, FrontEnd words);

} // namespace talvane

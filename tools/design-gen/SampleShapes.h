// Shapes laid out with sequins: points in 0.1 mm, y up, spaced along the
// shape's outline or over its area. Pure functions, deterministic.
#pragma once

#include "design-gen/SequinStitchWriter.h"

#include <string>

// Points along the polyline at `spacing`, its corners included; a closed
// polyline does not repeat its first point at the end.
SequinBlock SequinsAlongPolyline(const std::vector<StitchPoint>& corners, std::int32_t spacing,
                                 bool closed);

// A five-pointed star outline around `centre`, first point at the top.
SequinBlock StarOutline(StitchPoint centre, std::int32_t outerRadius, std::int32_t innerRadius,
                        std::int32_t spacing);

// A circle around `centre`, starting at its rightmost point, anticlockwise.
SequinBlock Ring(StitchPoint centre, std::int32_t radius, std::int32_t spacing);

// An Archimedean spiral from `innerRadius` out to `outerRadius`, growing by
// `pitch` per turn, split into `blocks` colour blocks of about equal length.
std::vector<SequinBlock> Spiral(std::int32_t innerRadius, std::int32_t outerRadius,
                                std::int32_t pitch, std::int32_t spacing, int blocks);

// `count` sequins in rows of `columns` at `spacing`, row after row and
// every other row backwards, so no move is longer than `spacing`; split into
// `blocks` bands of whole rows (the last may be shorter).
std::vector<SequinBlock> SequinGrid(int count, int columns, std::int32_t spacing, int blocks);

// Capital letters of `text` (T, E, S, A, R, O and space) in a stroke font,
// one colour block per letter; `height` is the letter height.
std::vector<SequinBlock> StrokeLetters(const std::string& text, std::int32_t height,
                                       std::int32_t spacing);

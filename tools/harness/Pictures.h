// The pictures the harness can take. Each is one small function of the
// running program; the table's order is the order they are taken in.
//
// A new picture is a function bool(Harness&) and a row of the table: it
// brings the program where the picture is (a view launcher, or
// RunDesignLoad with a LoadScript that answers the dialogs of a load and a
// run), saves it with the Camera, and refuses when the program is not in
// the state the picture is meant to show.
#pragma once

#include "harness/HarnessOptions.h"

#include <functional>
#include <vector>

struct Harness;

struct Picture {
    PictureName name;
    // Takes the picture (or pictures); false, with a line on standard
    // error, when the program was not in the state the picture shows.
    std::function<bool(Harness&)> take;
};

const std::vector<Picture>& Pictures();
std::vector<PictureName> PictureNames();

// The templates carried by this build.
#pragma once

namespace resources {

// How many template files the build carries (the files under templates/).
int templateCount();

} // namespace resources

// The library that carries the templates as Qt resources; its files are
// listed in CMakeLists.txt from the templates folder.
#include "resources/Resources.h"

namespace resources {

int templateCount()
{
    return QUENTA_TEMPLATE_COUNT;
}

} // namespace resources

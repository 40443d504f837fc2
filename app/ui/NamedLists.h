// Drop-down lists named for what they set. Qt names a list after its chosen item on this platform
// and leaves the rest to a caption beside it; a list given an accessible name (setAccessibleName)
// is told to an assistive technology by that name instead, with its chosen item as its value.
// Used by the program and by the bench.
#pragma once

namespace vireo {

// Installs the description of named lists; installing again does nothing more. Lists created
// afterwards are described so (a list asked about before is kept as Qt described it).
void InstallNamedListInterface();

}  // namespace vireo

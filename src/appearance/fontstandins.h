#pragma once

// The old system's fonts that Linux lacks keep their names in the forms and
// the settings; these stand-ins of the same kind and width are used for them.
void installFontStandIns();

#pragma once
#include "base/version.h"

#include <QString>

// The application title: task bar, plain message boxes and the error box.
inline const QString ApplicationTitle = QStringLiteral("Vornemo " VORNEMO_VERSION);
inline const QString UntitledCaption = QStringLiteral("Untitled - Vornemo");

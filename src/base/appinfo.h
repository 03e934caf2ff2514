#pragma once
#include <QString>

// The application title: task bar, plain message boxes and the error box.
inline const QString ApplicationTitle = QStringLiteral("Vornemo 2.4");
inline const QString UntitledCaption = QStringLiteral("Untitled - Vornemo");

#pragma once

#include "settings/Settings.h"

class QWidget;

namespace qtwindow {

/// 关于 over `owner`: windowcore::aboutContent for the settings in force, in a box at least
/// windowcore::kAboutMinimumWidth wide. Not modal (a run goes on filling the list while it is
/// open); it deletes itself when closed. The box's objectName is "aboutBox".
void showAboutBox(QWidget* owner, const settings::Settings& inForce);

} // namespace qtwindow

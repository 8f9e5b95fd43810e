#pragma once
// The setup panes' part of start-up: the colour picker, the floating colour and the grain picker
// put their factories into the root backdrop's slots (app/app_panes.h) as they are built. The
// program calls it once, after InstallPaneFactories(); the pane harness, which stands at the
// panes' level, takes a setup pane's factory through PaneHarness::Install.

#include "app/app_panes.h"

void InstallSetupPaneFactories();

// The factories it installs, for the tests that install them one by one.
CBackdropPane* NewColourPicker(const CPaneRow& row);
CBackdropPane* NewFloatingColour(CLaterPane pane);
CBackdropPane* NewGrainPicker(const CPaneRow& row);
CBackdropPane* NewStencilPicker(CLaterPane pane);

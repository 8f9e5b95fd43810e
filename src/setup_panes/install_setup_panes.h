#pragma once
// The setup panes' part of start-up: the colour picker, the floating colour and the grain picker
// put their factories into the root backdrop's slots (app/app_panes.h) as they are built. The
// program and the pane harness call it once, after InstallPaneFactories().

void InstallSetupPaneFactories();

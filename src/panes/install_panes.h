#pragma once
// The panes library's part of start-up: the factories of the pane classes it has go into the root
// backdrop's slots (app/app_panes.h). The program calls it once, before the application starts.

void InstallPaneFactories();

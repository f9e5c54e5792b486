#pragma once

// Registers this library's back-office forms with the main window's form registry.
void InstallAppForms();

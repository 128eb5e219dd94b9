#pragma once
// The settings of the development environment: one declared table under the key
// "Software\Dravex\Korvel Developer", shared with the project import utility. The options
// dialog, the form wizard, the class explorer, the code editor, the global viewer and the main
// window read and write its entries by name and subkey.

#include <QString>

class TVRegistry;

QString DeveloperSettingsRootKey();

// Sets the root key and declares every entry with its default (the table is then loaded by
// TVRegistry::Loaded, which writes the missing values).
void DeclareDeveloperSettings(TVRegistry &settings);

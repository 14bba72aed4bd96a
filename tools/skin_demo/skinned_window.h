#pragma once

// What the skin demos share: our skin loaded, skinning on, and a window shown
// and skinned as it activates.
#include "skin/skin_manager.h"
#include "skin/skin_set.h"
#include "skin/skinned_form.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdio>

// The skinner of `window`, shown skinned with our skin (the skin data is
// `owner`'s child), or nullptr after a message naming `program`.
inline skin::TSkinnedForm* ShowSkinned(QObject& owner, QMainWindow& window, const char* program,
                                       skin::TSkinSet** data = nullptr)
{
    skin::TSkinSet* set = skin::CreateSkinSet1(&owner, skin::StoredSkinFile());
    if (set->NoSkin()) {
        std::fprintf(stderr, "%s: the skin does not load\n", program);
        return nullptr;
    }
    if (data)
        *data = set;
    skin::TSkinManager* manager = skin::SkinManager();
    manager->setActive(true);
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents(); // the manager skins the window as it activates
    if (!manager->FindSkinForm(&window))
        manager->SkinWindow(&window);
    QApplication::processEvents();
    auto* form = dynamic_cast<skin::TSkinnedForm*>(manager->FindSkinForm(&window));
    if (!form || form->state() != skin::fsSkinned) {
        std::fprintf(stderr, "%s: skinning did not start\n", program);
        return nullptr;
    }
    return form;
}

#pragma once
// Ties the order screens to each other and to the program's dialogs where
// their libraries may not know one another: the editors of the request list
// and of the confirmation and contract lists, the e-mail dialog of the order
// documents. Run once the main window exists; running it again changes
// nothing.

class TMasterDataDM;

// dm: the program's data module, which the e-mail dialog reads its settings through.
void InstallOrderHooks(TMasterDataDM &dm);

// Takes back what InstallOrderHooks gave that holds the data module.
void RemoveOrderHooks();

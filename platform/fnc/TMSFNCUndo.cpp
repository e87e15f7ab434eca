/*
 * Keeps two stacks of named state strings and moves one step between them for each Undo or Redo.
 * Both directions run through Restore, which pops a step, saves the present state on the opposite
 * stack and hands the recorded state to the setter. FRestoring is raised around that setter call,
 * so a control that pushes a state on every change records nothing while its own state is being
 * put back.
 */
#include "fnc/TMSFNCUndo.h"

#include <algorithm>

KIVO_IMPLEMENT_CLASS(TTMSFNCUndoManagerItem, "VCL.TMSFNCUndo")

KIVO_BEGIN_CLASS(TTMSFNCUndoManager, "VCL.TMSFNCUndo")
    KIVO_PROP(Capacity).Default(20);
KIVO_END_CLASS

TTMSFNCUndoManager::TTMSFNCUndoManager(std::function<std::string()> AGetState, std::function<void(const std::string&)> ASetState)
    : FGetState(std::move(AGetState)), FSetState(std::move(ASetState)) {}

void TTMSFNCUndoManager::SetCapacity(int AValue) {
    // Values below 1 become 1, so PushState can keep the step it has just added.
    FCapacity = std::max(1, AValue);
    auto trim = [this](auto& AStack) {
        // The newest step sits at the back. With 5 steps and a new capacity of 3, the 2 at the
        // front go.
        if (static_cast<int>(AStack.size()) > FCapacity)
            AStack.erase(AStack.begin(), AStack.end() - FCapacity);
    };
    trim(FUndo);
    trim(FRedo);
}

void TTMSFNCUndoManager::PushState(const std::string& AActionName) {
    if (FRestoring || !FGetState) return;
    PushState(AActionName, FGetState());
}

void TTMSFNCUndoManager::PushState(const std::string& AActionName, const std::string& AState) {
    if (FRestoring) return;
    FUndo.push_back(std::make_unique<TTMSFNCUndoManagerItem>(AActionName, AState));
    if (static_cast<int>(FUndo.size()) > FCapacity) FUndo.erase(FUndo.begin());
    FRedo.clear();
}

void TTMSFNCUndoManager::Restore(std::vector<std::unique_ptr<TTMSFNCUndoManagerItem>>& AFrom,
                                 std::vector<std::unique_ptr<TTMSFNCUndoManagerItem>>& ATo) {
    // Without a setter the step stays on its stack, since nothing could put it back.
    if (AFrom.empty() || !FSetState) return;
    std::unique_ptr<TTMSFNCUndoManagerItem> item = std::move(AFrom.back());
    AFrom.pop_back();
    // The state being replaced goes to the other stack under the same action name.
    ATo.push_back(std::make_unique<TTMSFNCUndoManagerItem>(item->ActionName(), FGetState ? FGetState() : std::string()));
    FRestoring = true;
    try {
        FSetState(item->State());
    } catch (...) {
        FRestoring = false;
        // When the setter throws, both stacks return to what they held before the call, so the
        // same step can be tried again.
        ATo.pop_back();
        AFrom.push_back(std::move(item));
        throw;
    }
    FRestoring = false;
}

void TTMSFNCUndoManager::Undo() { Restore(FUndo, FRedo); }

void TTMSFNCUndoManager::Redo() { Restore(FRedo, FUndo); }

void TTMSFNCUndoManager::Clear() {
    FUndo.clear();
    FRedo.clear();
}

TTMSFNCUndoManagerItem* TTMSFNCUndoManager::Stack(int AIndex) const {
    if (AIndex < 0 || AIndex >= StackCount()) throw EListError(Format("List index out of bounds (%d)", AIndex));
    return FUndo[static_cast<size_t>(AIndex)].get();
}

// The pack's undo manager: a bounded history of named states of a control. A control records the
// state it leaves before each change (PushState); Undo brings the newest recorded state back and
// keeps the state it replaced for Redo.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/Classes.h"

// One recorded step: the name of the action that followed it and the state before that action.
class TTMSFNCUndoManagerItem : public TObject {
    KIVO_CLASS(TTMSFNCUndoManagerItem, TObject)
public:
    TTMSFNCUndoManagerItem(std::string AActionName, std::string AState)
        : FActionName(std::move(AActionName)), FState(std::move(AState)) {}
    const std::string& ActionName() const { return FActionName; }
    const std::string& State() const { return FState; }

private:
    std::string FActionName;
    std::string FState;
};

class TTMSFNCUndoManager : public TPersistent {
    KIVO_CLASS(TTMSFNCUndoManager, TPersistent)
public:
    // AGetState reads the control's current state, ASetState puts a recorded one back.
    TTMSFNCUndoManager(std::function<std::string()> AGetState, std::function<void(const std::string&)> ASetState);

    // The most steps kept; the oldest go first when it is exceeded. At least 1.
    int Capacity() const { return FCapacity; }
    void SetCapacity(int AValue);

    // Records the current state before an action named AActionName; forgets the redo steps.
    void PushState(const std::string& AActionName);
    // Records AState, taken by the control just before the action, as the state to return to.
    void PushState(const std::string& AActionName, const std::string& AState);
    bool CanUndo() const { return !FUndo.empty(); }
    bool CanRedo() const { return !FRedo.empty(); }
    // The names of the action that Undo would take back and Redo would do again ("" when none).
    std::string NextUndoAction() const { return CanUndo() ? FUndo.back()->ActionName() : std::string(); }
    std::string NextRedoAction() const { return CanRedo() ? FRedo.back()->ActionName() : std::string(); }
    void Undo();
    void Redo();
    void Clear();
    // True while Undo or Redo puts a state back (the control records nothing meanwhile).
    bool Restoring() const { return FRestoring; }

    // The undo stack, oldest first.
    int StackCount() const { return static_cast<int>(FUndo.size()); }
    TTMSFNCUndoManagerItem* Stack(int AIndex) const;
    int RedoStackCount() const { return static_cast<int>(FRedo.size()); }

private:
    void Restore(std::vector<std::unique_ptr<TTMSFNCUndoManagerItem>>& AFrom,
                 std::vector<std::unique_ptr<TTMSFNCUndoManagerItem>>& ATo);
    std::function<std::string()> FGetState;
    std::function<void(const std::string&)> FSetState;
    std::vector<std::unique_ptr<TTMSFNCUndoManagerItem>> FUndo;
    std::vector<std::unique_ptr<TTMSFNCUndoManagerItem>> FRedo;
    int FCapacity = 20;
    bool FRestoring = false;
};

#pragma once
// Shared set-up of the control tests: scripted dialogs, counted beeps, a fresh help system,
// and the save sequence as the main window sends it.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "controls/Kcomponentcommon.h"
#include "platform/dialogs.h"
#include "platform/help.h"
#include "platform/messages.h"

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto scripted = std::make_unique<platform::ScriptedDialogService>();
        dialogs = scripted.get();
        platform::SetDialogs(std::move(scripted));
        SetBeepHook([this] { ++beeps; });
        platform::Help().SetOpener([this](const QString &path) {
            opened.push_back(path);
            return true;
        });
    }
    void TearDown() override
    {
        SetBeepHook({});
        platform::SetDialogs(nullptr);
        platform::CleanupHelp();
    }

    // Broadcasts one message below form; returns its result.
    static int32_t Send(QWidget *form, uint32_t msg, intptr_t lparam = 0)
    {
        platform::TMessage message{msg, 0, lparam, 0};
        platform::Broadcast(form, message);
        return message.Result;
    }
    // The save: validate, before-post, put, stopping at the first refusal, in one record.
    // Returns the message that was refused, or 0 when all three passed.
    static uint32_t Save(QWidget *form)
    {
        platform::TMessage message{0, 0, 0, 0};
        for (uint32_t msg : {platform::KM_EDIT, platform::KM_BEFOREPOST, platform::KM_PUT}) {
            message.Msg = msg;
            platform::Broadcast(form, message);
            if (message.Result != 0)
                return msg;
        }
        return 0;
    }
    static void Register(QWidget *form, IDatabaseGlue *glue)
    {
        TKMDATABASE message = RegisterDatabaseMessage(glue);
        platform::Broadcast(form, message);
    }
    // Sends a key press to a widget.
    static void Key(QWidget *target, int key, const QString &text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(target, &event);
    }
    static void Type(QWidget *target, const QString &text)
    {
        for (QChar c : text)
            Key(target, c.unicode() >= 'a' && c.unicode() <= 'z' ? Qt::Key_A + (c.unicode() - 'a') : c.unicode(), QString(c));
    }

    platform::ScriptedDialogService *dialogs = nullptr;
    int beeps = 0;
    QStringList opened;
};

/*
 * Templates that turn host messages into calls on a signal object's processor and its MspObject.
 * They cover assist text, DSP setup and the per-block perform routine, OSC messages and
 * FullPackets, info and version posts, dumps, presets, parameter notification, and the state the
 * host stores. GenericMethods lists them as rows, and msp_add_all_generic_methods registers those
 * rows before class_dspinit. Handlers that do real work wrap it in try/catch and post what was
 * thrown through the object. A handler that answers the host returns nullptr, a channel count or a
 * t_max_err.
 */
#pragma once

// The methods every signal object of the binding answers. Each is a template
// over the object's instance record, which begins with its MspObject as the
// member `base`. No exception leaves a handler.

#include "maxmsp/Console.h"
#include "maxmsp/MaxBaseClass.h"
#include "maxmsp/MaxWrapperAtomRef.h"
#include "maxmsp/MaxWrapperClassMsp.h"
#include "maxmsp/MaxWrapperDict.h"
#include "maxmsp/MaxWrapperOsc.h"
#include "maxmsp/MaxWrapperPresets.h"
#include "maxmsp/MaxWrapperRefPages.h"
#include "maxmsp/MethodTable.h"
#include "maxmsp/MspObject.h"

#include "common/StringArray.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>

namespace maxmsp {

namespace details {

// A description cut to the host's buffer, never inside a UTF-8 character.
void CopyAssistText(kvx::String const& description, char* text);

} // namespace details

// Without a processor the buffer is left as the host gave it. The cord type tells the processor
// whether the object runs in multichannel mode (mc nonzero), so a description can differ per mode.
// An io of 1 asks for an inlet and 2 for an outlet; any other value writes nothing.
template <typename Processor>
void AssistMethod(MspObject<Processor> const& x, Processor const* processor, long io, long index, char* text)
{
    if (processor == nullptr)
        return;
    kvx::PatchCordType const type = x.mc != 0 ? kvx::PatchCordType::multichannelCord : kvx::PatchCordType::oneCordPerChannel;
    if (io == 1)
        details::CopyAssistText(processor->GetInletDescription(static_cast<int>(index), type), text);
    else if (io == 2)
        details::CopyAssistText(processor->GetOutletDescription(static_cast<int>(index), type), text);
}

template <typename T>
void* msp_assist_handler(T* x, void*, long io, long index, char* text)
{
    try {
        // The host ignores the return value; this forwards the record's base and processor to
        // AssistMethod.
        AssistMethod(x->base, x->base.processor, io, index, text);
    } catch (...) {
        x->base.PostThrownException();
    }
    return nullptr;
}

// On the audio thread: one call into the processor per block.
template <typename T>
void msp_perform_method(T* x, t_object*, double** ins, long numins, double** outs, long numouts, long frames, long, void*)
{
    // This runs for every block on the audio thread, so it only forwards: the input arrays are
    // passed on as read-only pointers and the counts are narrowed to unsigned int.
    x->base.processor->Perform(outs, static_cast<unsigned int>(numouts), const_cast<double const**>(ins),
                               static_cast<unsigned int>(numins), static_cast<unsigned int>(frames));
}

template <typename T>
void* msp_dsp_method(T* x, t_object* dsp64, short* count, double sampleRate, long maxVectorSize, long flags)
{
    try {
        // MspObjectConfigure receives this record type's perform routine, cast to the host's
        // perform type, together with the dsp64 arguments unchanged.
        x->base.MspObjectConfigure(reinterpret_cast<t_perfroutine64>(&msp_perform_method<T>), dsp64, count, sampleRate,
                                   maxVectorSize, flags);
    } catch (...) {
        x->base.PostThrownException();
    }
    return nullptr;
}

// 1 per outlet in mono mode; in multichannel mode the processor's outputs on outlet 0.
template <typename T>
long generic_multichanneloutputs_handler(T* x, long index)
{
    // Example: in multichannel mode, a processor with 8 outputs answers 8 for outlet 0 and 0 for
    // every other outlet; in mono mode every outlet answers 1.
    if (x->base.mc == 0)
        return 1;
    return index == 0 ? static_cast<long>(x->base.processor->GetNumOutputs()) : 0;
}

template <typename T>
void* msp_anything_handler(T* x, t_symbol* s, long ac, t_atom* av)
{
    // The windows belong to the main thread: a window message that arrives
    // on another thread is handled there, windows created included.
    if (IsWindowMessageOffMainThread(s)) {
        // defer queues a call of this same handler with the same selector and atoms. On the main
        // thread the check fails, and the message then goes on to the queue below.
        defer(x, reinterpret_cast<method>(&msp_anything_handler<T>), s, static_cast<short>(ac), av);
        return nullptr;
    }
    // Every other selector is handed to the base as OSC, window messages arriving on the main
    // thread included.
    x->base.ProcessOscMessageOrBundleInQueueMSP(s, ac, av);
    return nullptr;
}

template <typename T>
void* msp_fullpacket_handler(T* x, t_symbol* s, long ac, t_atom* av)
{
    x->base.ProcessOscFullPacketInQueueMSP(s, ac, av);
    return nullptr;
}

template <typename T>
void* msp_info_handler(T* x)
{
    try {
        // Empty lines are dropped so that the console gets no blank posts. Each line is passed
        // through "%s", so a '%' inside it is not read as a format directive.
        for (kvx::String const& line : x->base.processor->GetTextInfos())
            if (line.IsNotEmpty())
                object_post(x->base.GetObject(), "%s", line.GetCString());
    } catch (...) {
        x->base.PostThrownException();
    }
    return nullptr;
}

template <typename T>
void* msp_dblclick_handler(T* x)
{
    try {
        // The helper is created before helpAndStatus is dereferenced on the next line.
        x->base.createMaxMspOscHelpAndStatus();
        x->base.helpAndStatus->OpenStatusWinwdow();
    } catch (...) {
        x->base.PostThrownException();
    }
    return nullptr;
}

// The version line; with the single symbol "details", the machine's report after it.
template <typename T>
void* generic_version_handler(T* x, t_symbol*, long ac, t_atom* av)
{
    try {
        // Any other argument list, such as a number or two symbols, posts only the version line.
        bool const details = ac == 1 && av != nullptr && atom_gettype(av) == A_SYM
            && std::strcmp(atom_getsym(av)->s_name, "details") == 0;
        MaxBaseClass::PostVersion(x->base.GetObject(), details);
    } catch (...) {
        x->base.PostThrownException();
    }
    return nullptr;
}

template <typename T>
void* export_xml_refpages(T* x)
{
    try {
        // The processor is passed twice: as the source of the Max documentation and as the source
        // of the message documentation.
        ExportXmlRefPages(x->base.GetObject(), x->base.processor, x->base.processor);
    } catch (...) {
        x->base.PostThrownException();
    }
    return nullptr;
}

template <typename T>
void* generic_dump_method(T* x, t_symbol*, long ac, t_atom* av)
{
    try {
        AtomArrayRef const atoms(ac, av);
        kvx::StringArray prefixes;
        // Each atom must be a symbol starting with '/'. A non-symbol posts an error for the whole
        // message and stops; an empty or unslashed symbol throws, and the catch posts it.
        for (AtomRef const& a : atoms) {
            if (a.GetType() != A_SYM) {
                post_error_message(x->base.GetObject(), atoms, "invalid message: /dump");
                return nullptr;
            }
            kvx::String const prefix(a.GetSymbol()->s_name);
            if (prefix.IsEmpty() || prefix[0] != '/')
                KVX_THROW("prefix must start with '/' :" + prefix.Quoted('"'));
            prefixes.PushBack(prefix);
        }
        auto* processor = x->base.processor;
        // With no arguments the whole state is sent; otherwise the processor builds a partial
        // state from the gathered prefixes. Example: "/dump /a /b" passes the two prefixes "/a"
        // and "/b".
        x->base.reports->Send(prefixes.IsEmpty() ? processor->GetStateAsOscBundle() : processor->GetPartialStateAsOscBundle(prefixes));
    } catch (...) {
        x->base.PostThrownException();
    }
    return nullptr;
}

template <typename T>
void* generic_dump_latency_method(T* x)
{
    try {
        using Base = std::remove_reference_t<decltype(x->base)>;
        using Processor = std::remove_pointer_t<decltype(x->base.processor)>;
        MspLatencyListener<Base, Processor>::Report(x->base, *x->base.processor);
    } catch (...) {
        x->base.PostThrownException();
    }
    return nullptr;
}

template <typename T>
void* generic_presetexport_handler_deferred(T* x, t_symbol*, long ac, t_atom* av)
{
    try {
        // This runs later on the main thread through defer_low, where ExportPreset may open a file
        // dialog and write the file.
        details::ExportPreset(x->base.GetObject(), x->base.processor, ac, av);
    } catch (...) {
        x->base.PostThrownException();
    }
    return nullptr;
}

template <typename T>
void* generic_presetload_handler_deferred(T* x, t_symbol*, long ac, t_atom* av)
{
    try {
        details::ImportPreset(x->base.GetObject(), x->base.processor, ac, av);
    } catch (...) {
        x->base.PostThrownException();
    }
    return nullptr;
}

template <typename T>
void* generic_presetexport_handler(T* x, t_symbol* s, long ac, t_atom* av)
{
    // defer_low takes a short count, so ac is clamped to 32767. Example: with 40000 atoms, only
    // the first 32767 reach the deferred handler.
    defer_low(x, reinterpret_cast<method>(&generic_presetexport_handler_deferred<T>), s, static_cast<short>(std::min(ac, 32767L)), av);
    return nullptr;
}

template <typename T>
void* generic_presetload_handler(T* x, t_symbol* s, long ac, t_atom* av)
{
    // Same deferral as the export, with the preset load as the deferred call.
    defer_low(x, reinterpret_cast<method>(&generic_presetload_handler_deferred<T>), s, static_cast<short>(std::min(ac, 32767L)), av);
    return nullptr;
}

// Tells the host's parameter system about the object once its
// "parameter_enable" attribute is switched on.
template <typename T>
void* generic_notify(T* x, t_symbol*, t_symbol* message, void* sender, void* data)
{
    // Only attribute-modified notifications that carry attribute data are considered; everything
    // else returns at once.
    if (message != CommonSymbols::sym_attr_modified || data == nullptr)
        return nullptr;
    // The modified attribute's name is asked of the data object. A change on another object or to
    // another attribute is ignored.
    auto* name = static_cast<t_symbol*>(object_method(data, CommonSymbols::sym_getname));
    if (sender != x || name != CommonSymbols::sym_parameter_enable)
        return nullptr;
    // Only switching the attribute on reaches the host; switching it off does nothing here.
    if (object_attr_getlong(x, CommonSymbols::sym_parameter_enable) == 1) {
        t_atom enabled{};
        atom_setlong(&enabled, 1);
        object_parameter_setinfo(x->base.GetObject(), 38, 1, &enabled);
    }
    return nullptr;
}

// The object's state for the host to keep: one dictionary in one atom. A
// failure is posted and answered with an error, so the host never keeps an
// empty value as if it were the state.
template <typename T>
t_max_err generic_getvalueof(T* x, long* ac, t_atom** av)
{
    try {
        char allocated = 0;
        // atom_alloc provides the atom when the host gave none, and allocated records which case
        // applied.
        if (atom_alloc(ac, av, &allocated) != MAX_ERR_NONE)
            KVX_THROW("couldn't get an atom for the state");
        auto* processor = x->base.processor;
        // The unique_ptr owns the dictionary until release hands it to the atom, so a throw
        // between creating it and storing it frees it. Without a processor, an empty dictionary is
        // stored.
        std::unique_ptr<t_dictionary, t_max_err (*)(void*)> dictionary(
            processor != nullptr ? OscToDict(processor->GetStateAsOscBundle()) : dictionary_new(), &object_free);
        atom_setobj(*av, dictionary.release());
        return MAX_ERR_NONE;
    } catch (...) {
        x->base.PostThrownException();
        return MAX_ERR_GENERIC;
    }
}

template <typename T>
t_max_err generic_setvalueof(T* x, long ac, t_atom* av)
{
    auto* processor = x->base.processor;
    // Anything other than a dictionary object in the first atom, or a missing processor, is
    // ignored and still answered with success.
    if (ac < 1 || av == nullptr || processor == nullptr || av[0].a_type != A_OBJ)
        return MAX_ERR_NONE;
    auto* dictionary = static_cast<t_dictionary*>(atom_getobj(av));
    if (dictionary == nullptr)
        return MAX_ERR_NONE;
    try {
        // The dictionary is converted back into an OSC bundle and loaded as a preset with the
        // normal flag. A failure is posted, and the host still gets MAX_ERR_NONE.
        processor->LoadPresetFrom(DictToBundle(x->base.GetObject(), dictionary), kvx::MessageFlag::normal);
    } catch (...) {
        x->base.PostThrownException();
    }
    return MAX_ERR_NONE;
}

// The methods every signal class of the binding answers, in the order they
// are registered. An object's own table, registered after it, may replace a
// row by its name ("/info").
template <typename T>
std::span<MethodRow const> GenericMethods()
{
    using Arguments = MethodRow::Arguments;
    using Only = MethodRow::Only;
    // This function-local static array is built once per T on the first call, so the returned span
    // stays valid for the rest of the program. A row with an only field is registered only when
    // the matching option of msp_add_all_generic_methods is set.
    static MethodRow const rows[] = {
        {.name = "assist", .arguments = Arguments::cant, .handler = AsMethod(&msp_assist_handler<T>),
         .only = Only::withAssist},
        {.name = "dsp64", .arguments = Arguments::cant, .handler = AsMethod(&msp_dsp_method<T>)},
        {.name = "multichanneloutputs", .arguments = Arguments::none,
         .handler = AsMethod(&generic_multichanneloutputs_handler<T>), .only = Only::withMultichannelOutputs},
        {.name = "FullPacket", .arguments = Arguments::gimme, .handler = AsMethod(&msp_fullpacket_handler<T>)},
        {.name = "anything", .arguments = Arguments::gimme, .handler = AsMethod(&msp_anything_handler<T>)},
        {.name = "/info", .arguments = Arguments::none, .handler = AsMethod(&msp_info_handler<T>), .documented = true},
        {.name = "dblclick", .arguments = Arguments::cant, .handler = AsMethod(&msp_dblclick_handler<T>)},
        {.name = "/post/version", .arguments = Arguments::gimme, .handler = AsMethod(&generic_version_handler<T>),
         .documented = true},
        {.name = "/exportref", .arguments = Arguments::none, .handler = AsMethod(&export_xml_refpages<T>),
         .hidden = "writes the reference pages that the documentation is made into"},
        {.name = "/dump", .arguments = Arguments::gimme, .handler = AsMethod(&generic_dump_method<T>), .documented = true},
        {.name = "/dump/dsp/latency", .arguments = Arguments::none, .handler = AsMethod(&generic_dump_latency_method<T>),
         .documented = true},
        {.name = "/preset/export", .arguments = Arguments::gimme, .handler = AsMethod(&generic_presetexport_handler<T>),
         .documented = true},
        {.name = "/preset/load", .arguments = Arguments::gimme, .handler = AsMethod(&generic_presetload_handler<T>),
         .documented = true},
        {.name = "notify", .arguments = Arguments::cant, .handler = AsMethod(&generic_notify<T>), .quiet = true},
        {.name = "getvalueof", .arguments = Arguments::cant, .handler = AsMethod(&generic_getvalueof<T>), .quiet = true},
        {.name = "setvalueof", .arguments = Arguments::cant, .handler = AsMethod(&generic_setvalueof<T>), .quiet = true},
    };
    return rows;
}

// Registers every generic method on the class, then makes it a signal class.
template <typename T>
void msp_add_all_generic_methods(t_class* c, bool withAssist, bool withMultichannelOutputs)
{
    AddMethods(c, GenericMethods<T>(), {.withAssist = withAssist, .withMultichannelOutputs = withMultichannelOutputs});
    // class_dspinit is called after the methods are added, turning c into a signal class.
    class_dspinit(c);
}

} // namespace maxmsp

/*
 * Holds one X-macro list of addresses that callers expand by passing three macros, one for each
 * kind of entry. WellKnownAddresses.cpp expands it into the address table and the constant list,
 * so the order here is the order of both. Adding an entry means choosing its kind, keeping the
 * trailing backslash on every line but the last, and placing it where start-up should enter it.
 * Each ADDRESS entry is entered even when its text is already listed, as the second "/buffering"
 * shows, and GetTable keeps such repeats.
 */
#pragma once

#include <span>

// The OSC addresses the library knows in advance, in the order start-up makes
// them. ADDRESS(text) is an address that start-up enters into the global
// address map; ADDRESS_AND_CONSTANT(name, text) one that also has a constant
// kvx::CommonPatterns::name(); CONSTANT_ONLY(name, text) a constant whose
// address is not entered. "/buffering" is listed twice, the second time
// without its constant. A constant is named after its address: the leading "/"
// dropped and every further "/" made "_"; "/" itself is slash, and the C++
// keywords delete, export and switch are capitalised.
#define KVX_WELL_KNOWN_ADDRESSES(ADDRESS, ADDRESS_AND_CONSTANT, CONSTANT_ONLY) \
    ADDRESS_AND_CONSTANT(active, "/active") \
    ADDRESS_AND_CONSTANT(adc, "/adc") \
    ADDRESS("/ae") \
    ADDRESS_AND_CONSTANT(aed, "/aed") \
    ADDRESS_AND_CONSTANT(aformat, "/aformat") \
    ADDRESS_AND_CONSTANT(air, "/air") \
    ADDRESS_AND_CONSTANT(anchor, "/anchor") \
    ADDRESS_AND_CONSTANT(anchors, "/anchors") \
    ADDRESS_AND_CONSTANT(angle, "/angle") \
    ADDRESS("/angulardivisions") \
    ADDRESS_AND_CONSTANT(annotation, "/annotation") \
    ADDRESS_AND_CONSTANT(aperture, "/aperture") \
    ADDRESS_AND_CONSTANT(area, "/area") \
    ADDRESS_AND_CONSTANT(armed, "/armed") \
    ADDRESS_AND_CONSTANT(attack, "/attack") \
    ADDRESS("/attenuation") \
    ADDRESS_AND_CONSTANT(axis, "/axis") \
    ADDRESS_AND_CONSTANT(azim, "/azim") \
    ADDRESS_AND_CONSTANT(background, "/background") \
    ADDRESS_AND_CONSTANT(background_color, "/background/color") \
    ADDRESS_AND_CONSTANT(backgroundimage, "/backgroundimage") \
    ADDRESS_AND_CONSTANT(band, "/band") \
    ADDRESS_AND_CONSTANT(bang, "/bang") \
    ADDRESS_AND_CONSTANT(beam, "/beam") \
    ADDRESS("/beams") \
    ADDRESS_AND_CONSTANT(bformat, "/bformat") \
    ADDRESS_AND_CONSTANT(blocksize, "/blocksize") \
    ADDRESS_AND_CONSTANT(blur, "/blur") \
    ADDRESS_AND_CONSTANT(bounds, "/bounds") \
    ADDRESS_AND_CONSTANT(bril, "/bril") \
    ADDRESS_AND_CONSTANT(buffering, "/buffering") \
    ADDRESS_AND_CONSTANT(build, "/build") \
    ADDRESS_AND_CONSTANT(bus, "/bus") \
    ADDRESS_AND_CONSTANT(buttons, "/buttons") \
    ADDRESS("/buffering") \
    ADDRESS_AND_CONSTANT(bypass, "/bypass") \
    ADDRESS_AND_CONSTANT(cascade, "/cascade") \
    ADDRESS_AND_CONSTANT(cascades, "/cascades") \
    ADDRESS_AND_CONSTANT(center, "/center") \
    ADDRESS_AND_CONSTANT(channel, "/channel") \
    ADDRESS("/channel/number") \
    ADDRESS_AND_CONSTANT(channels, "/channels") \
    ADDRESS_AND_CONSTANT(circular, "/circular") \
    ADDRESS_AND_CONSTANT(clear, "/clear") \
    ADDRESS_AND_CONSTANT(close, "/close") \
    ADDRESS_AND_CONSTANT(cluster, "/cluster") \
    ADDRESS("/cluster/min") \
    ADDRESS("/cluster/max") \
    ADDRESS("/cluster/distr") \
    ADDRESS("/cluster/filter") \
    ADDRESS("/cluster/filter/bypass") \
    ADDRESS("/cluster/filter/mute") \
    ADDRESS("/cluster/filter/params") \
    ADDRESS_AND_CONSTANT(cluster_gain, "/cluster/gain") \
    ADDRESS_AND_CONSTANT(col, "/col") \
    ADDRESS_AND_CONSTANT(color, "/color") \
    ADDRESS_AND_CONSTANT(colormap, "/colormap") \
    ADDRESS_AND_CONSTANT(compressor, "/compressor") \
    ADDRESS_AND_CONSTANT(constraint, "/constraint") \
    ADDRESS("/constraint/circular") \
    ADDRESS_AND_CONSTANT(constraints, "/constraints") \
    ADDRESS_AND_CONSTANT(convention, "/convention") \
    ADDRESS_AND_CONSTANT(coordinates, "/coordinates") \
    ADDRESS_AND_CONSTANT(crossfade, "/crossfade") \
    ADDRESS("/crossfade/duration") \
    ADDRESS("/crossfade/type") \
    ADDRESS_AND_CONSTANT(crossover, "/crossover") \
    ADDRESS("/crossears") \
    ADDRESS_AND_CONSTANT(cue, "/cue") \
    ADDRESS_AND_CONSTANT(cursor, "/cursor") \
    ADDRESS_AND_CONSTANT(curve, "/curve") \
    ADDRESS_AND_CONSTANT(cutoff, "/cutoff") \
    ADDRESS_AND_CONSTANT(dac, "/dac") \
    ADDRESS_AND_CONSTANT(dashed, "/dashed") \
    ADDRESS_AND_CONSTANT(db, "/db") \
    ADDRESS_AND_CONSTANT(decoder, "/decoder") \
    ADDRESS("/decoding") \
    ADDRESS("/decoding/type") \
    ADDRESS_AND_CONSTANT(delay, "/delay") \
    ADDRESS_AND_CONSTANT(delays, "/delays") \
    ADDRESS("/delay/correction") \
    ADDRESS_AND_CONSTANT(Delete, "/delete") \
    ADDRESS("/density") \
    ADDRESS("/destination") \
    ADDRESS_AND_CONSTANT(device, "/device") \
    ADDRESS_AND_CONSTANT(diag, "/diag") \
    ADDRESS_AND_CONSTANT(dim, "/dim") \
    ADDRESS_AND_CONSTANT(dimension, "/dimension") \
    ADDRESS_AND_CONSTANT(direct, "/direct") \
    ADDRESS("/direct/filter") \
    ADDRESS("/direct/filter/bypass") \
    ADDRESS("/direct/filter/params") \
    ADDRESS("/direct/filter/mute") \
    ADDRESS_AND_CONSTANT(direction, "/direction") \
    ADDRESS_AND_CONSTANT(display, "/display") \
    ADDRESS("/display/range") \
    ADDRESS_AND_CONSTANT(dist, "/dist") \
    ADDRESS_AND_CONSTANT(distance, "/distance") \
    ADDRESS_AND_CONSTANT(divergence, "/divergence") \
    ADDRESS("/divergence/radius") \
    ADDRESS_AND_CONSTANT(doppler, "/doppler") \
    ADDRESS_AND_CONSTANT(doubleclick, "/doubleclick") \
    ADDRESS_AND_CONSTANT(drag, "/drag") \
    ADDRESS_AND_CONSTANT(drop, "/drop") \
    ADDRESS("/drop/mode") \
    ADDRESS_AND_CONSTANT(dump, "/dump") \
    ADDRESS_AND_CONSTANT(dumplevels, "/dumplevels") \
    ADDRESS("/dump/dsp/latency") \
    ADDRESS_AND_CONSTANT(dsp, "/dsp") \
    ADDRESS_AND_CONSTANT(dsp_cpu, "/dsp/cpu") \
    ADDRESS("/dsp/mute") \
    ADDRESS("/dsp/bypass") \
    ADDRESS("/dsp/samplerate") \
    ADDRESS("/dsp/latency") \
    ADDRESS("/dsp/buffersize") \
    ADDRESS("/dsp/automute") \
    ADDRESS("/dsp/automute/active") \
    ADDRESS("/dsp/automute/attack") \
    ADDRESS("/dsp/clear") \
    ADDRESS("/dsp/post") \
    ADDRESS_AND_CONSTANT(dynamics, "/dynamics") \
    ADDRESS_AND_CONSTANT(early, "/early") \
    ADDRESS("/early/min") \
    ADDRESS("/early/max") \
    ADDRESS("/early/distr") \
    ADDRESS("/early/filter") \
    ADDRESS("/early/filter/bypass") \
    ADDRESS("/early/filter/mute") \
    ADDRESS("/early/filter/params") \
    ADDRESS_AND_CONSTANT(editable, "/editable") \
    ADDRESS_AND_CONSTANT(eigenmike, "/eigenmike") \
    ADDRESS_AND_CONSTANT(elapsed, "/elapsed") \
    ADDRESS_AND_CONSTANT(elev, "/elev") \
    ADDRESS_AND_CONSTANT(emphasis, "/emphasis") \
    ADDRESS_AND_CONSTANT(enable, "/enable") \
    ADDRESS_AND_CONSTANT(encoder, "/encoder") \
    ADDRESS("/energycompensation") \
    ADDRESS("/engine") \
    ADDRESS_AND_CONSTANT(env, "/env") \
    ADDRESS_AND_CONSTANT(equalizer, "/equalizer") \
    ADDRESS_AND_CONSTANT(expander, "/expander") \
    ADDRESS("/exportref") \
    ADDRESS_AND_CONSTANT(Export, "/export") \
    ADDRESS("/export/triplets") \
    ADDRESS_AND_CONSTANT(file, "/file") \
    ADDRESS_AND_CONSTANT(fill, "/fill") \
    ADDRESS_AND_CONSTANT(filter, "/filter") \
    ADDRESS_AND_CONSTANT(filtering, "/filtering") \
    ADDRESS_AND_CONSTANT(fh, "/fh") \
    ADDRESS_AND_CONSTANT(fl, "/fl") \
    ADDRESS_AND_CONSTANT(floating, "/floating") \
    ADDRESS_AND_CONSTANT(focus, "/focus") \
    ADDRESS_AND_CONSTANT(font, "/font") \
    ADDRESS_AND_CONSTANT(foreground, "/foreground") \
    ADDRESS_AND_CONSTANT(format, "/format") \
    ADDRESS_AND_CONSTANT(fps, "/fps") \
    ADDRESS_AND_CONSTANT(frame, "/frame") \
    ADDRESS_AND_CONSTANT(freeze, "/freeze") \
    ADDRESS_AND_CONSTANT(freq, "/freq") \
    ADDRESS_AND_CONSTANT(frequency, "/frequency") \
    ADDRESS_AND_CONSTANT(fullscreen, "/fullscreen") \
    ADDRESS_AND_CONSTANT(G0, "/G0") \
    ADDRESS_AND_CONSTANT(Gl, "/Gl") \
    ADDRESS_AND_CONSTANT(Gm, "/Gm") \
    ADDRESS_AND_CONSTANT(Gh, "/Gh") \
    ADDRESS_AND_CONSTANT(gain, "/gain") \
    ADDRESS("/gains/db") \
    ADDRESS_AND_CONSTANT(gains, "/gains") \
    ADDRESS("/gain/correction") \
    ADDRESS_AND_CONSTANT(grid, "/grid") \
    ADDRESS_AND_CONSTANT(group, "/group") \
    ADDRESS("/headphones") \
    ADDRESS("/head/radius") \
    ADDRESS_AND_CONSTANT(heav, "/heav") \
    ADDRESS_AND_CONSTANT(heaviness, "/heaviness") \
    ADDRESS_AND_CONSTANT(height, "/height") \
    ADDRESS_AND_CONSTANT(help, "/help") \
    ADDRESS_AND_CONSTANT(hidesondeactivate, "/hidesondeactivate") \
    ADDRESS("/highpass") \
    ADDRESS_AND_CONSTANT(history, "/history") \
    ADDRESS_AND_CONSTANT(hoa, "/hoa") \
    ADDRESS_AND_CONSTANT(hrtf, "/hrtf") \
    ADDRESS("/info") \
    ADDRESS_AND_CONSTANT(indices, "/indices") \
    ADDRESS_AND_CONSTANT(infinite, "/infinite") \
    ADDRESS_AND_CONSTANT(internals, "/internals") \
    ADDRESS_AND_CONSTANT(interpolation, "/interpolation") \
    ADDRESS("/interpolation/mode") \
    ADDRESS("/interpolation/time") \
    ADDRESS_AND_CONSTANT(ir, "/ir") \
    ADDRESS_AND_CONSTANT(itd, "/itd") \
    ADDRESS_AND_CONSTANT(itdadapt, "/itdadapt") \
    ADDRESS("/itd/type") \
    ADDRESS("/itd/latencymode") \
    ADDRESS("/itd/scaling") \
    ADDRESS_AND_CONSTANT(justification, "/justification") \
    ADDRESS_AND_CONSTANT(keymapping, "/keymapping") \
    ADDRESS_AND_CONSTANT(label, "/label") \
    ADDRESS("/labels") \
    ADDRESS_AND_CONSTANT(law, "/law") \
    ADDRESS_AND_CONSTANT(layout, "/layout") \
    ADDRESS_AND_CONSTANT(layering, "/layering") \
    ADDRESS("/layering/type") \
    ADDRESS("/layering/panning/type") \
    ADDRESS_AND_CONSTANT(legend, "/legend") \
    ADDRESS_AND_CONSTANT(length, "/length") \
    ADDRESS_AND_CONSTANT(level, "/level") \
    ADDRESS_AND_CONSTANT(levels, "/levels") \
    ADDRESS_AND_CONSTANT(lfe, "/lfe") \
    ADDRESS("/line") \
    ADDRESS_AND_CONSTANT(link, "/link") \
    ADDRESS_AND_CONSTANT(listener, "/listener") \
    ADDRESS("/listener/orientation") \
    ADDRESS_AND_CONSTANT(live, "/live") \
    ADDRESS_AND_CONSTANT(liveness, "/liveness") \
    ADDRESS_AND_CONSTANT(load, "/load") \
    ADDRESS_AND_CONSTANT(lock, "/lock") \
    ADDRESS_AND_CONSTANT(lookahead, "/lookahead") \
    ADDRESS_AND_CONSTANT(lookat, "/lookat") \
    ADDRESS("/logscale") \
    ADDRESS_AND_CONSTANT(loop, "/loop") \
    ADDRESS_AND_CONSTANT(magnet, "/magnet") \
    ADDRESS_AND_CONSTANT(magnitude, "/magnitude") \
    ADDRESS_AND_CONSTANT(makeup, "/makeup") \
    ADDRESS_AND_CONSTANT(marker, "/marker") \
    ADDRESS_AND_CONSTANT(max, "/max") \
    ADDRESS("/maximise") \
    ADDRESS_AND_CONSTANT(maximize, "/maximize") \
    ADDRESS_AND_CONSTANT(memory, "/memory") \
    ADDRESS_AND_CONSTANT(method, "/method") \
    ADDRESS_AND_CONSTANT(microphone, "/microphone") \
    ADDRESS_AND_CONSTANT(microphones, "/microphones") \
    ADDRESS_AND_CONSTANT(min, "/min") \
    ADDRESS_AND_CONSTANT(minimise, "/minimise") \
    ADDRESS_AND_CONSTANT(minimize, "/minimize") \
    ADDRESS_AND_CONSTANT(mirror, "/mirror") \
    ADDRESS_AND_CONSTANT(mode, "/mode") \
    ADDRESS_AND_CONSTANT(monitor, "/monitor") \
    ADDRESS_AND_CONSTANT(mouse, "/mouse") \
    ADDRESS_AND_CONSTANT(move, "/move") \
    ADDRESS_AND_CONSTANT(moveable, "/moveable") \
    ADDRESS_AND_CONSTANT(multi, "/multi") \
    ADDRESS_AND_CONSTANT(mute, "/mute") \
    ADDRESS("/nadir") \
    ADDRESS_AND_CONSTANT(name, "/name") \
    ADDRESS_AND_CONSTANT(nearfield, "/nearfield") \
    ADDRESS("/neck/height") \
    ADDRESS_AND_CONSTANT(neighbors, "/neighbors") \
    ADDRESS("/neighbors/maxdistance") \
    ADDRESS("/neighbors/exponent") \
    ADDRESS_AND_CONSTANT(nfc, "/nfc") \
    ADDRESS("/nfc/highpass") \
    ADDRESS_AND_CONSTANT(norm, "/norm") \
    ADDRESS_AND_CONSTANT(normalization, "/normalization") \
    ADDRESS_AND_CONSTANT(normalize, "/normalize") \
    ADDRESS_AND_CONSTANT(number, "/number") \
    ADDRESS_AND_CONSTANT(numchannels, "/numchannels") \
    ADDRESS_AND_CONSTANT(numinputs, "/numinputs") \
    ADDRESS_AND_CONSTANT(numinternals, "/numinternals") \
    ADDRESS_AND_CONSTANT(numoutputs, "/numoutputs") \
    ADDRESS_AND_CONSTANT(numspeakers, "/numspeakers") \
    ADDRESS_AND_CONSTANT(offset, "/offset") \
    ADDRESS_AND_CONSTANT(offsetx, "/offsetx") \
    ADDRESS_AND_CONSTANT(offsety, "/offsety") \
    ADDRESS_AND_CONSTANT(offsetz, "/offsetz") \
    ADDRESS_AND_CONSTANT(om, "/om") \
    ADDRESS_AND_CONSTANT(omni, "/omni") \
    ADDRESS_AND_CONSTANT(opacity, "/opacity") \
    ADDRESS_AND_CONSTANT(open, "/open") \
    ADDRESS_AND_CONSTANT(openorclose, "/openorclose") \
    ADDRESS_AND_CONSTANT(options, "/options") \
    ADDRESS_AND_CONSTANT(order, "/order") \
    ADDRESS("/origin") \
    ADDRESS_AND_CONSTANT(orientation, "/orientation") \
    ADDRESS_AND_CONSTANT(output, "/output") \
    ADDRESS_AND_CONSTANT(overwrite, "/overwrite") \
    ADDRESS_AND_CONSTANT(pack, "/pack") \
    ADDRESS_AND_CONSTANT(panlaw, "/panlaw") \
    ADDRESS_AND_CONSTANT(panning, "/panning") \
    ADDRESS("/panning/type") \
    ADDRESS_AND_CONSTANT(panrev, "/panrev") \
    ADDRESS_AND_CONSTANT(parallel, "/parallel") \
    ADDRESS_AND_CONSTANT(params, "/params") \
    ADDRESS("/pattr/store") \
    ADDRESS_AND_CONSTANT(pattern, "/pattern") \
    ADDRESS_AND_CONSTANT(pause, "/pause") \
    ADDRESS_AND_CONSTANT(phantom, "/phantom") \
    ADDRESS("/phantom/nadir") \
    ADDRESS("/phantom/zenith") \
    ADDRESS("/phantom/auto") \
    ADDRESS("/phantom/automatic") \
    ADDRESS_AND_CONSTANT(phaseinvert, "/phaseinvert") \
    ADDRESS_AND_CONSTANT(phone, "/phone") \
    ADDRESS_AND_CONSTANT(phones, "/phones") \
    ADDRESS_AND_CONSTANT(pitch, "/pitch") \
    ADDRESS_AND_CONSTANT(play, "/play") \
    ADDRESS_AND_CONSTANT(point, "/point") \
    ADDRESS_AND_CONSTANT(points, "/points") \
    ADDRESS_AND_CONSTANT(post, "/post") \
    ADDRESS_AND_CONSTANT(prer, "/prer") \
    ADDRESS_AND_CONSTANT(pres, "/pres") \
    ADDRESS_AND_CONSTANT(preset, "/preset") \
    ADDRESS("/processwhenwindowclosed") \
    ADDRESS_AND_CONSTANT(progress, "/progress") \
    ADDRESS_AND_CONSTANT(proportion, "/proportion") \
    ADDRESS_AND_CONSTANT(quality, "/quality") \
    ADDRESS_AND_CONSTANT(quat, "/quat") \
    ADDRESS_AND_CONSTANT(query, "/query") \
    ADDRESS_AND_CONSTANT(radial, "/radial") \
    ADDRESS_AND_CONSTANT(radius, "/radius") \
    ADDRESS_AND_CONSTANT(ramp, "/ramp") \
    ADDRESS("/ramp/time") \
    ADDRESS_AND_CONSTANT(range, "/range") \
    ADDRESS_AND_CONSTANT(rate, "/rate") \
    ADDRESS("/ratio") \
    ADDRESS("/recall") \
    ADDRESS_AND_CONSTANT(reduction, "/reduction") \
    ADDRESS_AND_CONSTANT(reference, "/reference") \
    ADDRESS_AND_CONSTANT(regularization, "/regularization") \
    ADDRESS_AND_CONSTANT(release, "/release") \
    ADDRESS_AND_CONSTANT(rendering, "/rendering") \
    ADDRESS_AND_CONSTANT(reset, "/reset") \
    ADDRESS_AND_CONSTANT(resizable, "/resizable") \
    ADDRESS_AND_CONSTANT(result, "/result") \
    ADDRESS_AND_CONSTANT(resume, "/resume") \
    ADDRESS_AND_CONSTANT(response, "/response") \
    ADDRESS_AND_CONSTANT(reverb, "/reverb") \
    ADDRESS("/reverb/interpolation/time") \
    ADDRESS_AND_CONSTANT(reverberance, "/reverberance") \
    ADDRESS_AND_CONSTANT(revp, "/revp") \
    ADDRESS_AND_CONSTANT(rmsaverage, "/rmsaverage") \
    ADDRESS_AND_CONSTANT(roll, "/roll") \
    ADDRESS_AND_CONSTANT(row, "/row") \
    ADDRESS_AND_CONSTANT(rowcol, "/rowcol") \
    ADDRESS_AND_CONSTANT(room, "/room") \
    ADDRESS("/room/size") \
    ADDRESS_AND_CONSTANT(roomsize, "/roomsize") \
    ADDRESS("/roomoffset") \
    ADDRESS_AND_CONSTANT(rotation, "/rotation") \
    ADDRESS_AND_CONSTANT(routing, "/routing") \
    ADDRESS_AND_CONSTANT(ruler, "/ruler") \
    ADDRESS("/samples") \
    ADDRESS_AND_CONSTANT(samplerate, "/samplerate") \
    ADDRESS_AND_CONSTANT(scale, "/scale") \
    ADDRESS_AND_CONSTANT(scaling, "/scaling") \
    ADDRESS_AND_CONSTANT(select, "/select") \
    ADDRESS_AND_CONSTANT(selectivity, "/selectivity") \
    ADDRESS_AND_CONSTANT(selected, "/selected") \
    ADDRESS_AND_CONSTANT(session, "/session") \
    ADDRESS_AND_CONSTANT(set, "/set") \
    ADDRESS_AND_CONSTANT(settings, "/settings") \
    ADDRESS("/shape") \
    ADDRESS_AND_CONSTANT(size, "/size") \
    ADDRESS_AND_CONSTANT(slash, "/") \
    ADDRESS_AND_CONSTANT(snapshot, "/snapshot") \
    ADDRESS_AND_CONSTANT(solo, "/solo") \
    ADDRESS_AND_CONSTANT(sorting, "/sorting") \
    ADDRESS_AND_CONSTANT(source, "/source") \
    ADDRESS_AND_CONSTANT(sources, "/sources") \
    ADDRESS("/source/number") \
    ADDRESS_AND_CONSTANT(spacing, "/spacing") \
    ADDRESS_AND_CONSTANT(speaker, "/speaker") \
    ADDRESS_AND_CONSTANT(speakers, "/speakers") \
    ADDRESS("/speaker/number") \
    ADDRESS_AND_CONSTANT(speakerhull, "/speakerhull") \
    ADDRESS_AND_CONSTANT(speed, "/speed") \
    ADDRESS_AND_CONSTANT(spread, "/spread") \
    ADDRESS("/spread/mode") \
    ADDRESS("/spread/omni") \
    ADDRESS("/spread/law") \
    ADDRESS_AND_CONSTANT(start, "/start") \
    ADDRESS_AND_CONSTANT(status, "/status") \
    ADDRESS("/state") \
    ADDRESS_AND_CONSTANT(stereo, "/stereo") \
    ADDRESS_AND_CONSTANT(stereos, "/stereos") \
    ADDRESS_AND_CONSTANT(stop, "/stop") \
    ADDRESS_AND_CONSTANT(stride, "/stride") \
    ADDRESS_AND_CONSTANT(style, "/style") \
    ADDRESS_AND_CONSTANT(subwoofer, "/subwoofer") \
    ADDRESS_AND_CONSTANT(subwoofers, "/subwoofers") \
    ADDRESS("/symbols") \
    ADDRESS_AND_CONSTANT(tab, "/tab") \
    ADDRESS("/tau") \
    ADDRESS_AND_CONSTANT(teleport, "/teleport") \
    ADDRESS_AND_CONSTANT(text, "/text") \
    ADDRESS_AND_CONSTANT(thickness, "/thickness") \
    ADDRESS_AND_CONSTANT(threshold, "/threshold") \
    ADDRESS_AND_CONSTANT(time, "/time") \
    ADDRESS_AND_CONSTANT(timecode, "/timecode") \
    ADDRESS_AND_CONSTANT(title, "/title") \
    ADDRESS_AND_CONSTANT(tofront, "/tofront") \
    ADDRESS_AND_CONSTANT(toback, "/toback") \
    ADDRESS_AND_CONSTANT(tooltip, "/tooltip") \
    ADDRESS_AND_CONSTANT(topleft, "/topleft") \
    ADDRESS_AND_CONSTANT(topology, "/topology") \
    ADDRESS("/torso/radius") \
    ADDRESS("/torso/reflection") \
    ADDRESS_AND_CONSTANT(tree, "/tree") \
    ADDRESS_AND_CONSTANT(trim, "/trim") \
    ADDRESS_AND_CONSTANT(tr0, "/tr0") \
    ADDRESS_AND_CONSTANT(trl, "/trl") \
    ADDRESS_AND_CONSTANT(trm, "/trm") \
    ADDRESS_AND_CONSTANT(trh, "/trh") \
    ADDRESS_AND_CONSTANT(track, "/track") \
    ADDRESS_AND_CONSTANT(triangulation, "/triangulation") \
    ADDRESS("/triangulation/mode") \
    ADDRESS_AND_CONSTANT(type, "/type") \
    ADDRESS_AND_CONSTANT(unit, "/unit") \
    ADDRESS("/unwrap") \
    ADDRESS_AND_CONSTANT(value, "/value") \
    ADDRESS_AND_CONSTANT(verbose, "/verbose") \
    ADDRESS_AND_CONSTANT(vertex, "/vertex") \
    ADDRESS_AND_CONSTANT(viewer, "/viewer") \
    ADDRESS_AND_CONSTANT(viewpoint, "/viewpoint") \
    ADDRESS_AND_CONSTANT(visible, "/visible") \
    ADDRESS_AND_CONSTANT(vumeter, "/vumeter") \
    ADDRESS_AND_CONSTANT(vumeters, "/vumeters") \
    ADDRESS_AND_CONSTANT(warm, "/warm") \
    ADDRESS_AND_CONSTANT(warmth, "/warmth") \
    ADDRESS_AND_CONSTANT(wclose, "/wclose") \
    ADDRESS_AND_CONSTANT(weight, "/weight") \
    ADDRESS_AND_CONSTANT(weights, "/weights") \
    ADDRESS_AND_CONSTANT(width, "/width") \
    ADDRESS_AND_CONSTANT(window, "/window") \
    ADDRESS("/window/openorclose") \
    ADDRESS_AND_CONSTANT(warp, "/warp") \
    ADDRESS_AND_CONSTANT(wrap, "/wrap") \
    ADDRESS_AND_CONSTANT(xtick, "/xtick") \
    ADDRESS_AND_CONSTANT(xy, "/xy") \
    ADDRESS_AND_CONSTANT(xyz, "/xyz") \
    ADDRESS_AND_CONSTANT(yaw, "/yaw") \
    ADDRESS_AND_CONSTANT(ypr, "/ypr") \
    ADDRESS_AND_CONSTANT(ytick, "/ytick") \
    ADDRESS_AND_CONSTANT(zoom, "/zoom") \
    ADDRESS("/zenith") \
    ADDRESS("/preset/export") \
    ADDRESS("/preset/save") \
    ADDRESS("/preset/store") \
    ADDRESS("/preset/load") \
    ADDRESS("/preset/import") \
    ADDRESS("/preset/recall") \
    ADDRESS("/post/state") \
    ADDRESS("/post/status") \
    ADDRESS("/post/doc") \
    ADDRESS("/post/documentation") \
    ADDRESS("/post/version") \
    ADDRESS("/post/symbols") \
    ADDRESS("/status/open") \
    ADDRESS("/status/close") \
    ADDRESS("/status/openorclose") \
    ADDRESS("/status/font/size") \
    ADDRESS("/status/floating") \
    ADDRESS("/status/hidesondeactivate") \
    ADDRESS("/help/open") \
    ADDRESS("/help/close") \
    ADDRESS("/help/openorclose") \
    ADDRESS("/help/font/size") \
    ADDRESS("/help/floating") \
    ADDRESS("/help/hidesondeactivate") \
    ADDRESS("/snapshot/open") \
    ADDRESS("/snapshot/close") \
    ADDRESS("/snapshot/openorclose") \
    ADDRESS("/snapshot/font/size") \
    ADDRESS("/snapshot/floating") \
    ADDRESS("/snapshot/hidesondeactivate") \
    ADDRESS("/1") \
    ADDRESS("/2") \
    ADDRESS("/3") \
    ADDRESS("/4") \
    ADDRESS("/5") \
    ADDRESS("/6") \
    ADDRESS("/7") \
    ADDRESS("/8") \
    ADDRESS("/9") \
    ADDRESS("/preset/export/withsnapshots") \
    ADDRESS("/preset/save/withsnapshots") \
    ADDRESS("/preset/store/withsnapshots") \
    CONSTANT_ONLY(absorption, "/absorption") \
    CONSTANT_ONLY(affects, "/affects") \
    CONSTANT_ONLY(append, "/append") \
    CONSTANT_ONLY(cell, "/cell") \
    CONSTANT_ONLY(centre, "/centre") \
    CONSTANT_ONLY(clearsolo, "/clearsolo") \
    CONSTANT_ONLY(console, "/console") \
    CONSTANT_ONLY(controllers, "/controllers") \
    CONSTANT_ONLY(corner, "/corner") \
    CONSTANT_ONLY(corners, "/corners") \
    CONSTANT_ONLY(cpu, "/cpu") \
    CONSTANT_ONLY(d2b, "/d2b") \
    CONSTANT_ONLY(d2m, "/d2m") \
    CONSTANT_ONLY(destroy, "/destroy") \
    CONSTANT_ONLY(directions, "/directions") \
    CONSTANT_ONLY(directivity, "/directivity") \
    CONSTANT_ONLY(dock, "/dock") \
    CONSTANT_ONLY(dsp_xrun, "/dsp/xrun") \
    CONSTANT_ONLY(dummy, "/dummy") \
    CONSTANT_ONLY(empty, "/empty") \
    CONSTANT_ONLY(face, "/face") \
    CONSTANT_ONLY(filename, "/filename") \
    CONSTANT_ONLY(filtergraph, "/filtergraph") \
    CONSTANT_ONLY(filters, "/filters") \
    CONSTANT_ONLY(first, "/first") \
    CONSTANT_ONLY(focused, "/focused") \
    CONSTANT_ONLY(frequencies, "/frequencies") \
    CONSTANT_ONLY(get, "/get") \
    CONSTANT_ONLY(gui, "/gui") \
    CONSTANT_ONLY(hidewhenmute, "/hidewhenmute") \
    CONSTANT_ONLY(hoastream, "/hoastream") \
    CONSTANT_ONLY(image, "/image") \
    CONSTANT_ONLY(input, "/input") \
    CONSTANT_ONLY(jitter, "/jitter") \
    CONSTANT_ONLY(levels_input, "/levels/input") \
    CONSTANT_ONLY(levels_output, "/levels/output") \
    CONSTANT_ONLY(material, "/material") \
    CONSTANT_ONLY(mic, "/mic") \
    CONSTANT_ONLY(noduplicate, "/noduplicate") \
    CONSTANT_ONLY(numio, "/numio") \
    CONSTANT_ONLY(opaque, "/opaque") \
    CONSTANT_ONLY(path, "/path") \
    CONSTANT_ONLY(paths, "/paths") \
    CONSTANT_ONLY(phase, "/phase") \
    CONSTANT_ONLY(q, "/q") \
    CONSTANT_ONLY(reflectance, "/reflectance") \
    CONSTANT_ONLY(report, "/report") \
    CONSTANT_ONLY(scattered, "/scattered") \
    CONSTANT_ONLY(scattering, "/scattering") \
    CONSTANT_ONLY(second, "/second") \
    CONSTANT_ONLY(seed, "/seed") \
    CONSTANT_ONLY(seek, "/seek") \
    CONSTANT_ONLY(soundvelocity, "/soundvelocity") \
    CONSTANT_ONLY(spawn, "/spawn") \
    CONSTANT_ONLY(specular, "/specular") \
    CONSTANT_ONLY(subtype, "/subtype") \
    CONSTANT_ONLY(sweep, "/sweep") \
    CONSTANT_ONLY(Switch, "/switch") \
    CONSTANT_ONLY(titlebar, "/titlebar") \
    CONSTANT_ONLY(values, "/values") \
    CONSTANT_ONLY(vertexes, "/vertexes") \
    CONSTANT_ONLY(wfs, "/wfs") \
    CONSTANT_ONLY(zylia, "/zylia")

namespace kvx::WellKnownAddresses {

// The addresses that start-up enters into the global map, in order, repeats included.
std::span<char const* const> GetTable() noexcept;

// One constant of kvx::CommonPatterns as GetConstantNames lists it, from either
// ADDRESS_AND_CONSTANT or CONSTANT_ONLY entries. Both members point at string literals built into
// a static array, so they stay valid for the whole program.
struct NamedConstant {
    // The macro's first argument as written, for example "background_color" or "Delete", with no
    // leading "/".
    char const* name;
    // The address text of the same entry, for example "/background/color".
    char const* address;
};

// Every constant of kvx::CommonPatterns with its address.
std::span<NamedConstant const> GetConstantNames() noexcept;

} // namespace kvx::WellKnownAddresses

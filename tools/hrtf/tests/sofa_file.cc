/*
 * Writes a SofaFile to disk as SOFA, which is netCDF-4 on top of HDF5, by calling HDF5 directly.
 * write sets the global attributes, creates the dimension scales, then stores each array through
 * variable, which ties its axes to those scales. Handles close their ids in reverse order of
 * declaration, so the datasets are released before the file. The arrays are passed as bare
 * pointers: f.responses must hold sources * ears * taps values. A false result can leave a partly
 * written file behind.
 */
#include "sofa_file.h"

#include <hdf5.h>
#include <hdf5_hl.h>

#include <cstdio>
#include <cstring>

namespace qel_hrtf::testing {
namespace {

// Closes an HDF5 handle with its own closing function.
class Handle {
 public:
  // Takes ownership of the id; a negative one, HDF5's sign of failure, is kept for ok to report
  // but not closed.
  Handle(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
  ~Handle() {
    if (id_ >= 0) close_(id_);
  }
  // A copy would close the same id twice.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  operator hid_t() const { return id_; }
  bool ok() const { return id_ >= 0; }

 private:
  hid_t id_;
  herr_t (*close_)(hid_t);
};

bool text_attribute(hid_t object, const char* name, const char* value) {
  const Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
  // Sized to the characters alone, without a terminator. The same type describes memory and file,
  // so the bytes go across unconverted.
  H5Tset_size(type, std::strlen(value));
  H5Tset_strpad(type, H5T_STR_NULLTERM);
  const Handle space(H5Screate(H5S_SCALAR), H5Sclose);
  const Handle attribute(H5Acreate2(object, name, type, space, H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
  return attribute.ok() && H5Awrite(attribute, type, value) >= 0;
}

// A netCDF dimension: an empty dataset made a dimension scale, named the way netCDF names them.
hid_t dimension(hid_t file, const char* name, hsize_t size) {
  const Handle space(H5Screate_simple(1, &size, nullptr), H5Sclose);
  // No data is written to it. The caller owns the returned id, which is negative on failure.
  const hid_t d =
      H5Dcreate2(file, name, H5T_IEEE_F32BE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  char label[80];
  std::snprintf(label, sizeof label, "This is a netCDF dimension but not a netCDF variable.%10d",
                static_cast<int>(size));
  if (d >= 0) H5DSset_scale(d, label);
  return d;
}

// dimensions[k] and sizes[k] describe the same axis. The ids and pointers are borrowed and must
// stay valid until variable returns.
struct Variable {
  const char* name;
  std::vector<hid_t> dimensions;
  std::vector<hsize_t> sizes;
  const double* values;
  const char* type;   // the Type attribute, or none
  const char* units;  // the Units attribute, or none
};

bool variable(hid_t file, const Variable& v) {
  const Handle space(H5Screate_simple(static_cast<int>(v.sizes.size()), v.sizes.data(), nullptr),
                     H5Sclose);
  const Handle d(
      H5Dcreate2(file, v.name, H5T_IEEE_F64LE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
      H5Dclose);
  if (!d.ok() || H5Dwrite(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.values) < 0) {
    return false;
  }
  // Data.IR, for example, gets M on axis 0, R on axis 1 and N on axis 2.
  for (unsigned k = 0; k < v.dimensions.size(); k++) H5DSattach_scale(d, v.dimensions[k], k);
  return (!v.type || text_attribute(d, "Type", v.type)) &&
         (!v.units || text_attribute(d, "Units", v.units));
}

}  // namespace

bool write(const std::string& path, const SofaFile& f) {
  const Handle access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
  // Both bounds are the same, so the file keeps the HDF5 1.8 formats even under a newer library.
  H5Pset_libver_bounds(access, H5F_LIBVER_V18, H5F_LIBVER_V18);
  const Handle creation(H5Pcreate(H5P_FILE_CREATE), H5Pclose);
  H5Pset_link_creation_order(creation, H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED);
  const Handle file(H5Fcreate(path.c_str(), H5F_ACC_TRUNC, creation, access), H5Fclose);
  if (!file.ok()) return false;
  for (const auto& [name, value] : {std::pair{"Conventions", "SOFA"},
                                    {"Version", "1.0"},
                                    {"SOFAConventions", "SimpleFreeFieldHRIR"},
                                    {"SOFAConventionsVersion", "1.0"},
                                    {"DataType", "FIR"},
                                    {"RoomType", "free field"}}) {
    if (!text_attribute(file, name, value)) return false;
  }

  const hsize_t m = f.sources.size();
  const hsize_t r = f.ears;
  const hsize_t n = f.taps;
  std::vector<double> receivers = f.receivers;
  // Ear 0 goes to y = +0.09 and any other to -0.09, the layout convert accepts. Receivers given by
  // a test need three values per ear.
  if (receivers.empty()) {
    for (unsigned e = 0; e < f.ears; e++)
      receivers.insert(receivers.end(), {0, e ? -0.09 : 0.09, 0});
  }
  std::vector<double> sources;
  for (const auto& s : f.sources) sources.insert(sources.end(), s.begin(), s.end());
  const std::vector<double> delays(r, f.delay);
  const double origin[3] = {0, 0, 0};
  const double up[3] = {0, 0, 1};
  const double view[3] = {1, 0, 0};

  // These ids must stay open through the loop below, which attaches them to the variables.
  const Handle i(dimension(file, "I", 1), H5Dclose);
  const Handle c(dimension(file, "C", 3), H5Dclose);
  const Handle rd(dimension(file, "R", r), H5Dclose);
  const Handle e(dimension(file, "E", 1), H5Dclose);
  const Handle nd(dimension(file, "N", n), H5Dclose);
  const Handle md(dimension(file, "M", m), H5Dclose);
  const Variable variables[] = {
      {"ListenerPosition", {i, c}, {1, 3}, origin, "cartesian", "metre"},
      {"ReceiverPosition", {rd, c, i}, {r, 3, 1}, receivers.data(), "cartesian", "metre"},
      {"SourcePosition", {md, c}, {m, 3}, sources.data(), "spherical", "degree, degree, metre"},
      {"EmitterPosition", {e, c, i}, {1, 3, 1}, origin, "cartesian", "metre"},
      {"ListenerUp", {i, c}, {1, 3}, up, nullptr, nullptr},
      {"ListenerView", {i, c}, {1, 3}, view, "cartesian", "metre"},
      {"Data.IR", {md, rd, nd}, {m, r, n}, f.responses.data(), nullptr, nullptr},
      {"Data.SamplingRate", {i}, {1}, &f.rate, nullptr, "hertz"},
      {"Data.Delay", {i, rd}, {1, r}, delays.data(), nullptr, nullptr},
  };
  for (const Variable& v : variables) {
    if (!variable(file, v)) return false;
  }
  return true;
}

}  // namespace qel_hrtf::testing
